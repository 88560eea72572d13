// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Calendar.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

const Calendar& systemCalendar()
{
    static const Calendar calendar;
    return calendar;
}

} // namespace

Calendar::Calendar(const QTimeZone& zone)
    : m_zone(zone)
{
}

ProcessDefault<const Calendar>& Calendar::processDefault()
{
    static ProcessDefault<const Calendar> slot(&systemCalendar);
    return slot;
}

QDateTime Calendar::local(const QDateTime& moment) const
{
    // Local time goes through the C library each time, so a change of the
    // system zone while the program runs is followed.
    return m_zone ? moment.toTimeZone(*m_zone) : moment.toLocalTime();
}

int Calendar::hour(const QDateTime& moment) const
{
    // A change of the zone or its offset is seen within this long.
    constexpr std::chrono::seconds trustSpanFor { 1 };
    const qint64 ms = moment.toMSecsSinceEpoch();
    HourSpan& span = m_hourSpan;
    if (ms >= span.startMs && ms < span.endMs && !span.fresh.hasExpired())
        return span.hour;
    const QTime time = local(moment).time();
    span.hour = time.hour();
    span.startMs = ms - time.msecsSinceStartOfDay() % std::chrono::milliseconds(1h).count();
    span.endMs = span.startMs + std::chrono::milliseconds(1h).count();
    span.fresh.setRemainingTime(trustSpanFor);
    return span.hour;
}

QDate Calendar::day(const QDateTime& moment) const
{
    return local(moment).date();
}

bool Calendar::isSameDay(const QDateTime& a, const QDateTime& b) const
{
    return day(a) == day(b);
}

QDateTime Calendar::addingDays(const QDateTime& moment, int days) const
{
    return local(moment).addDays(days);
}

QDateTime Calendar::startOfDay(const QDateTime& moment) const
{
    const QDate date = day(moment);
    return m_zone ? date.startOfDay(*m_zone) : date.startOfDay();
}
