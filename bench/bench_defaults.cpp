// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of saving one typing record into the user-defaults store, with the
// store holding 1 record and ten years of daily records: the plain write
// (setData) and the one a key-down makes (the write checked for other
// processes' edits). Prints the median of each and their ratio: saving must
// not grow with the store. The store's directory is TMPDIR's.
#include "StoreSizeRatio.h"
#include "platform/linux/SqliteUserDefaults.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString device = u"7E1F3B2A-9C4D-4E5F-8A6B-1C2D3E4F5A6B"_s;

QString keyOf(const QDate& day)
{
    return u"typing_record_"_s + device + u'_' + day.toString(Qt::ISODate);
}

// A record's local JSON form, about 300 bytes.
QByteArray recordJson(qint64 count)
{
    QByteArray hours;
    for (int hour = 0; hour < 24; ++hour)
        hours += (hour ? "," : "") + QByteArray::number(hour == 14 ? count : hour * 37);
    return R"({"id":"0C8F2D4E-6A1B-4C3D-9E5F-7A8B9C0D1E2F","deviceInfo":{"id":")" + device.toUtf8()
        + R"js(","name":"Workstation","osVersion":"Debian GNU/Linux 12 (bookworm)"},"date":788400000.25,)js"
        + R"("dailyCount":)" + QByteArray::number(count) + R"(,"hourlyCounts":[)" + hours + "]}";
}

enum class Write { plain, checked };

void saveRecord(benchmark::State& state, int storedRecords, Write write)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.sqlite3"_s);
    SqliteUserDefaults store(path);
    const QDate today(2026, 12, 20);
    for (int day = storedRecords - 1; day >= 0; --day)
        store.setData(keyOf(today.addDays(-day)), recordJson(day));
    const QString key = keyOf(today);
    // Made beforehand so that only the save is measured.
    QByteArrayList records;
    for (int count = 1; count <= 64; ++count)
        records << recordJson(1000 + count);
    qsizetype next = 0;
    bool refused = false;
    bool kept = false;
    for (auto _ : state) {
        const QByteArray& record = records[next++ % records.size()];
        const UserDefaults::WriteResult result = write == Write::plain
            ? store.setData(key, record)
            : store.setDataUnlessChangedElsewhere(key, record);
        refused = refused || result == UserDefaults::WriteResult::changedElsewhere;
        kept = kept || result == UserDefaults::WriteResult::keptInMemory;
    }
    if (refused)
        state.SkipWithError("a checked write was refused");
    if (kept)
        state.SkipWithError("a write failed");
    state.counters["bytes"] = double(records[0].size());
    // The journal next to the store after all those writes.
    state.counters["wal_kB"] = double(QFileInfo(path + u"-wal"_s).size()) / 1024;
    state.counters["store_kB"] = double(QFileInfo(path).size()) / 1024;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace std::placeholders;
    return runAtStoreSizes(argc, argv,
        { { "setData", std::bind(saveRecord, _1, _2, Write::plain) },
            { "checkedWrite", std::bind(saveRecord, _1, _2, Write::checked) } });
}
