// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MonitorStandIns.h"

// Starts the clock and host name from the arguments; the calendar stays uninstalled until
// useZone().
MonitorStandIns::MonitorStandIns(const QDateTime& now, const QString& hostName)
    : clock(now)
    , host(hostName)
{
}

MonitorStandIns::~MonitorStandIns() = default;

void MonitorStandIns::useZone(const QTimeZone& zone)
{
    // The old installation refers to the calendar that emplace() destroys, so it must go first.
    m_zoneInstalled.reset();
    calendar.emplace(zone);
    m_zoneInstalled.emplace(Calendar::processDefault(), *calendar);
}

QDateTime at(const char* isoLocal, const QTimeZone& zone)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    // Keeps only the parsed date and time and reads them in zone: 09:00 at UTC+2 becomes 07:00
    // UTC.
    return QDateTime(local.date(), local.time(), zone).toUTC();
}
