// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Clock.h"
#include "support/ReplacedDefault.h"

// A clock that stands still until the test moves it; installed as the
// process-wide clock for its lifetime.
class FakeClock final : public Clock {
public:
    explicit FakeClock(const QDateTime& start);
    Q_DISABLE_COPY_MOVE(FakeClock)

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& moment) { m_now = moment.toUTC(); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
    ReplacedDefault<Clock> m_installed { Clock::processDefault(), *this };
};
