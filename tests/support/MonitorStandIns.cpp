#include "support/MonitorStandIns.h"

MonitorStandIns::MonitorStandIns(const QDateTime& now, const QString& hostName)
    : clock(now)
    , host(hostName)
{
}

MonitorStandIns::~MonitorStandIns()
{
    Calendar::setCurrent(nullptr);
}

void MonitorStandIns::useZone(const QTimeZone& zone)
{
    calendar.emplace(zone);
    Calendar::setCurrent(&*calendar);
}

QDateTime at(const char* isoLocal, const QTimeZone& zone)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    return QDateTime(local.date(), local.time(), zone).toUTC();
}
