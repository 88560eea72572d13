// Cost of saving one typing record into the user-defaults store, with the
// store holding 1 record and ten years of daily records. Prints the median
// of each and their ratio: saving must not grow with the store.
#include "platform/defaults/SqliteUserDefaults.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

void saveRecord(benchmark::State& state, int storedRecords)
{
    QTemporaryDir dir;
    SqliteUserDefaults store(dir.filePath(u"defaults.sqlite3"_s));
    const QDate today(2026, 12, 20);
    for (int day = storedRecords - 1; day >= 0; --day)
        store.setData(keyOf(today.addDays(-day)), recordJson(day));
    const QString key = keyOf(today);
    // Made beforehand so that only the save is measured.
    QByteArrayList records;
    for (int count = 1; count <= 64; ++count)
        records << recordJson(1000 + count);
    qsizetype next = 0;
    for (auto _ : state)
        store.setData(key, records[next++ % records.size()]);
    if (!store.lastWriteSucceeded())
        state.SkipWithError("a write failed");
    state.counters["bytes"] = double(records[0].size());
}

// The console output plus the ratio of the two medians at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto small = m_medians.find("setData/1");
        const auto large = m_medians.find("setData/3650");
        if (small == m_medians.end() || large == m_medians.end() || small->second <= 0)
            return;
        std::printf("median setData, 1 record: %.2f us; 3650 records: %.2f us; ratio %.3f\n",
            small->second, large->second, large->second / small->second);
    }

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    for (const int records : { 1, 3650 }) {
        benchmark::RegisterBenchmark(("setData/" + std::to_string(records)).c_str(),
            [records](benchmark::State& state) { saveRecord(state, records); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
