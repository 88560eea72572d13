// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/time/Calendar.h"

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
    return local(moment).time().hour();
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
