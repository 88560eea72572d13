// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/StatsCommand.h"

#include "app/cli/CommandOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace StatsCommand {
namespace {

// Sums typing records into a Stats value and renders it as text or JSON. parse only chooses
// between the two forms. compute takes the current time as an argument and derives today and both
// periods from it, and text and json work from its result without going back to the records. Days
// are matched by UTC date key, while the hourly counts are local hours. The width set here is the
// length of the longest bar in the text chart.
constexpr int chartWidth = 40;

Period periodEnding(const QList<TypingRecord>& records, const QDate& last, int days)
{
    // The last day counts as one of the days, hence 1 - days: 7 days ending 2024-03-10 begin on
    // 2024-03-04.
    const QString first = last.addDays(1 - days).toString(Qt::ISODate);
    const QString end = last.toString(Qt::ISODate);
    Period period { days, 0, 0 };
    for (const TypingRecord& record : records) {
        const QString key = record.dateKey();
        // Date keys are yyyy-MM-dd, so text order is date order.
        if (key >= first && key <= end)
            period.total += record.dailyCount();
    }
    // Days without records count too: 700 on one day of 7 averages 100.
    period.dailyAverage = double(period.total) / days;
    return period;
}

QJsonObject periodJson(const Period& period)
{
    return { { u"days"_s, period.days }, { u"total"_s, period.total },
        { u"dailyAverage"_s, period.dailyAverage } };
}

QString bar(qint64 count, qint64 largest)
{
    // Rounds up so that a small count still shows: with a largest of 1000, a count of 1 gives 1039
    // / 1000 = 1 mark and 1000 gives 40. A largest of 0 would divide by zero and gives no bar.
    const int width = largest > 0 ? int((count * chartWidth + largest - 1) / largest) : 0;
    return QString(width, u'#');
}

} // namespace

QStringList usageLines()
{
    return { u"tallyra stats [--json]"_s };
}

// A result of false is a valid answer, the text form, so callers must test for none separately.
std::optional<bool> parse(const QStringList& words)
{
    if (words.isEmpty())
        return false;
    if (words == QStringList { u"--json"_s })
        return true;
    if (words == QStringList { u"--help"_s }) {
        CommandOutput::out(CommandOutput::usage(usageLines()));
        return std::nullopt;
    }
    CommandOutput::usageError(u"unknown use of stats: "_s + words.join(u' '), usageLines());
    return std::nullopt;
}

Stats compute(const QList<TypingRecord>& records, const QDateTime& now)
{
    const QDate today = now.toUTC().date();
    Stats stats;
    stats.today = TypingRecord::dateKey(now);
    // Filled with zeros up front because the loop below adds by index and text needs a non-empty
    // list.
    stats.todayHours = QList<qint64>(TypingRecord::hoursPerDay, 0);
    for (const TypingRecord& record : records) {
        if (record.dateKey() != stats.today)
            continue;
        // Several devices can have a record for the same day, so counts add up.
        stats.todayCount += record.dailyCount();
        const QList<qint64>& hours = record.hourlyCounts();
        // Hours beyond a full day are ignored, and a shorter list leaves the remaining hours
        // untouched.
        for (int hour = 0; hour < std::min<int>(int(hours.size()), TypingRecord::hoursPerDay);
             ++hour)
            stats.todayHours[hour] += hours[hour];
    }
    stats.last7 = periodEnding(records, today, 7);
    stats.last30 = periodEnding(records, today, 30);
    return stats;
}

QString text(const Stats& stats)
{
    QString out = u"Today (%1, UTC day): %2\n"_s.arg(stats.today).arg(stats.todayCount);
    for (const Period& period : { stats.last7, stats.last30 })
        out += u"Last %1 days: %2 in all, %3 a day on average\n"_s.arg(period.days)
                   .arg(period.total)
                   .arg(period.dailyAverage, 0, 'f', 1);
    out += u"\nToday by hour (local time):\n"_s;
    // Dereferencing is valid because compute always fills the list; an empty one would have no
    // largest element.
    const qint64 largest = *std::max_element(stats.todayHours.cbegin(), stats.todayHours.cend());
    for (int hour = 0; hour < TypingRecord::hoursPerDay; ++hour) {
        const qint64 count = stats.todayHours[hour];
        // The negative width pads the bar on its right, so the counts line up in one column.
        out += u"%1  %2 %3\n"_s.arg(hour, 2, 10, QChar(u'0'))
                   .arg(bar(count, largest), -chartWidth)
                   .arg(count);
    }
    return out;
}

QByteArray json(const Stats& stats)
{
    QJsonArray hours;
    for (qint64 count : stats.todayHours)
        hours.append(count);
    const QJsonObject root { { u"today"_s, stats.today }, { u"todayCount"_s, stats.todayCount },
        { u"last7Days"_s, periodJson(stats.last7) }, { u"last30Days"_s, periodJson(stats.last30) },
        { u"todayHours"_s, hours } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace StatsCommand
