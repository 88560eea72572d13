// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncTestSupport.h"

#include "cloud/FirestoreService.h"
#include "support/FirestoreEmulator.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace SyncTest {

// Gives sync tests a monitor that reaches the cloud quickly, and reads back what it stored there.
// cloudCounts reduces a document in the emulator to a CloudCounts, which compares with == against
// hour lists built by hours, and the stream operator prints both counts for debug output.
std::unique_ptr<KeyboardMonitor> syncingMonitor(std::chrono::milliseconds debounce)
{
    auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
    monitor->syncDebouncer().setDelay(debounce);
    monitor->recordSync().retrySchedule().setCheckInterval(std::chrono::milliseconds(10));
    monitor->recordSync().retrySchedule().setJitter([] { return 0.0; });
    return monitor;
}

std::optional<CloudCounts> cloudCounts(
    const FirestoreEmulator& emulator, const QString& deviceId, const QString& dateKey)
{
    const std::optional<FieldMap> fields = emulator.fields(
        u"users/"_s + alice.uid + u"/typing_records/"_s + deviceId + u'_' + dateKey);
    if (!fields)
        return std::nullopt;
    // An absent document returned above, so from here a dailyCount that yields no integer leaves 0
    // and an hourlyCounts that yields no array leaves an empty list.
    CloudCounts counts;
    const FieldValue daily = fields->value(u"dailyCount"_s);
    const FieldValue hourly = fields->value(u"hourlyCounts"_s);
    if (daily.toInteger())
        counts.daily = *daily.toInteger();
    if (hourly.toArray()) {
        // An entry that is no integer becomes -1 instead of being skipped, so later hours keep
        // their index.
        for (const FieldValue& value : *hourly.toArray())
            counts.hourly.append(value.toInteger() ? *value.toInteger() : -1);
    }
    return counts;
}

// Each hour must be below size, as it indexes the list directly; an hour given twice keeps its
// last count.
QList<qint64> hours(std::initializer_list<std::pair<int, qint64>> entries, int size)
{
    QList<qint64> counts(size, 0);
    for (const auto& [hour, count] : entries)
        counts[hour] = count;
    return counts;
}

} // namespace SyncTest

QDebug operator<<(QDebug debug, const SyncTest::CloudCounts& counts)
{
    return debug << "daily" << counts.daily << "hourly" << counts.hourly;
}
