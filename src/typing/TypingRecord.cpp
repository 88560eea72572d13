// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/TypingRecord.h"

#include "base/Clock.h"

#include <QTimeZone>
#include <QUuid>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Does the arithmetic of a record: counts grow by addition that stops at the limits of 64 bits,
// merge by sum or by maximum, and split by difference. The hour lists of two records may differ in
// length, so the merging methods first widen their own list with zeros and then walk the other's.
// Days are named by the UTC date, while the hour of a key-down is whatever the caller passes in.
void addOne(qint64& count)
{
    if (count < std::numeric_limits<qint64>::max())
        ++count;
}

void add(qint64& count, qint64 more)
{
    // The builtin reports overflow, which needs two operands of the same sign, so the sign of more
    // tells which end was passed: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(count, more, &count))
        count = more > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

TypingRecord::TypingRecord(QString id, QString deviceId, QDateTime date, qint64 dailyCount,
    QList<qint64> hourlyCounts, DeviceInfo deviceInfo)
    : m_id(std::move(id))
    , m_deviceId(std::move(deviceId))
    , m_date(date.toUTC())
    , m_dailyCount(dailyCount)
    , m_hourlyCounts(std::move(hourlyCounts))
    , m_deviceInfo(std::move(deviceInfo))
{
}

TypingRecord TypingRecord::makeNew()
{
    // Two reads of the device, as a host rename in between may tell them apart.
    const QString deviceId = DeviceInfo::current().id;
    return TypingRecord(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), deviceId,
        Clock::current().now(), 0, QList<qint64>(hoursPerDay, 0), DeviceInfo::current());
}

QString TypingRecord::dateKey() const
{
    return dateKey(m_date);
}

QString TypingRecord::dateKey(const QDateTime& moment)
{
    // At 23:30 on 1 March in UTC-5 it is already 04:30 on 2 March in UTC, so the key ends in
    // 03-02.
    return moment.toUTC().date().toString(u"yyyy-MM-dd"_s);
}

void TypingRecord::countKeystroke(int hour)
{
    Q_ASSERT(hour >= 0 && hour < hoursPerDay);
    // Decoded records may hold fewer than 24 hours, as neither decoder checks the length.
    if (m_hourlyCounts.size() <= hour)
        padHours();
    addOne(m_dailyCount);
    addOne(m_hourlyCounts[hour]);
}

void TypingRecord::padHours()
{
    if (m_hourlyCounts.size() < hoursPerDay)
        m_hourlyCounts.resize(hoursPerDay, 0);
}

void TypingRecord::addCounts(const TypingRecord& other)
{
    add(m_dailyCount, other.m_dailyCount);
    if (m_hourlyCounts.size() < other.m_hourlyCounts.size())
        m_hourlyCounts.resize(other.m_hourlyCounts.size(), 0);
    for (qsizetype h = 0; h < other.m_hourlyCounts.size(); ++h)
        add(m_hourlyCounts[h], other.m_hourlyCounts[h]);
}

void TypingRecord::takeLargerCounts(const TypingRecord& other)
{
    // Total and hours are compared separately, so the total may end up below the sum of the hours:
    // 10 in hour 0 against 8 in hour 1 gives a total of 10.
    m_dailyCount = std::max(m_dailyCount, other.m_dailyCount);
    if (m_hourlyCounts.size() < other.m_hourlyCounts.size())
        m_hourlyCounts.resize(other.m_hourlyCounts.size(), 0);
    for (qsizetype h = 0; h < other.m_hourlyCounts.size(); ++h)
        m_hourlyCounts[h] = std::max(m_hourlyCounts[h], other.m_hourlyCounts[h]);
}

TypingRecord TypingRecord::countedSince(const TypingRecord& earlier) const
{
    // 12 now and 9 before gives 3; 9 now and 12 before gives 0.
    const auto beyond = [](qint64 now, qint64 before) { return now > before ? now - before : 0; };
    TypingRecord counted = withoutCounts();
    counted.m_dailyCount = beyond(m_dailyCount, earlier.m_dailyCount);
    // Hours past 24 need the extra room; a shorter list keeps zeros at its end.
    counted.m_hourlyCounts.resize(std::max<qsizetype>(m_hourlyCounts.size(), hoursPerDay), 0);
    for (qsizetype h = 0; h < m_hourlyCounts.size(); ++h)
        counted.m_hourlyCounts[h] = beyond(
            m_hourlyCounts[h], h < earlier.m_hourlyCounts.size() ? earlier.m_hourlyCounts[h] : 0);
    return counted;
}

TypingRecord TypingRecord::withoutCounts() const
{
    return TypingRecord(m_id, m_deviceId, m_date, 0, QList<qint64>(hoursPerDay, 0), m_deviceInfo);
}

TypingRecord TypingRecord::movedToDate(const QDate& utcDate) const
{
    TypingRecord moved = *this;
    // The id stays as it was, so only the date tells the moved record from this one.
    moved.m_date = QDateTime(utcDate, QTime(0, 0), QTimeZone::utc());
    return moved;
}
