// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTimeZone>

#include <optional>

// Calendar questions about moments, answered in one time zone: the system's
// (following changes of it while the program runs) or a given one.
class Calendar final {
public:
    // The system time zone.
    Calendar() = default;
    explicit Calendar(const QTimeZone& zone);

    // The process-wide calendar; the system time zone unless a test set another.
    static const Calendar& current() { return processDefault().instance(); }
    static ProcessDefault<const Calendar>& processDefault();

    // The moment as a wall-clock time in this calendar's zone.
    QDateTime local(const QDateTime& moment) const;
    // The clock hour of the moment, 0 to 23.
    int hour(const QDateTime& moment) const;
    // The calendar day the moment falls on.
    QDate day(const QDateTime& moment) const;
    bool isSameDay(const QDateTime& a, const QDateTime& b) const;
    // The moment whole days later (earlier when negative) at the same wall-clock
    // time; invalid when the calendar cannot produce that day.
    QDateTime addingDays(const QDateTime& moment, int days) const;
    // 00:00 (or the first moment, across a jump) of the moment's day.
    QDateTime startOfDay(const QDateTime& moment) const;

private:
    // The last answer of hour() for the clock hour around it; every key-down
    // asks, and a conversion to local time reads the zone each time.
    struct HourSpan {
        qint64 startMs = 0;
        qint64 endMs = 0;
        int hour = 0;
        QDeadlineTimer fresh;
    };

    std::optional<QTimeZone> m_zone;
    mutable HourSpan m_hourSpan;
};
