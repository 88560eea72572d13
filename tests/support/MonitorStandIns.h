// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Calendar.h"
#include "support/FakeClock.h"
#include "support/FakeKeyEventMonitor.h"
#include "support/FixedHostName.h"
#include "support/ReplacedDefault.h"
#include "support/TemporaryStore.h"
#include "support/TestNotificationCenters.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// What a keyboard monitor reaches for, each installed process-wide for the
// fixture's lifetime: a real store file, notification centers the test posts
// to, a clock it moves, a key source it presses, a fixed host name and, once
// useZone() was called, the calendar of one zone. Torn down in reverse order.
class MonitorStandIns final {
public:
    explicit MonitorStandIns(const QDateTime& now, const QString& hostName);
    ~MonitorStandIns();
    Q_DISABLE_COPY_MOVE(MonitorStandIns)

    // Makes zone's calendar the process-wide one.
    void useZone(const QTimeZone& zone);

    TemporaryStore store;
    TestNotificationCenters centers;
    FakeClock clock;
    FakeKeyEventMonitor keys;
    FixedHostName host;
    std::optional<Calendar> calendar;

private:
    std::optional<ReplacedDefault<const Calendar>> m_zoneInstalled;
};

// A wall-clock time in zone, as the UTC moment the clock reports.
QDateTime at(const char* isoLocal, const QTimeZone& zone);
