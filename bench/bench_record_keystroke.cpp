// Cost of counting one key-down with its save into the user-defaults store,
// with the store holding 1 record and ten years of daily records. Prints the
// median of each and their ratio: counting must not slow down as days pile up.
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/input/KeyEventMonitor.h"
#include "platform/time/Clock.h"
#include "typing/KeyboardMonitor.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Key-downs are fed by calling recordKeystroke directly.
class SilentKeyEventMonitor final : public KeyEventMonitor {
public:
    std::optional<Token> install(Handler) override { return 1; }
    void remove(Token) override { }
};

void recordKeystroke(benchmark::State& state, int storedRecords)
{
    QTemporaryDir dir;
    SqliteUserDefaults store(dir.filePath(u"defaults.sqlite3"_s));
    UserDefaults::setStandard(&store);
    SilentKeyEventMonitor keys;
    KeyEventMonitor::setGlobal(&keys);

    // Earlier days, then today's record, which the monitor loads and counts into.
    const QDateTime now = Clock::current().now();
    const DeviceInfo device = DeviceInfo::current();
    for (int day = storedRecords - 1; day >= 0; --day) {
        const TypingRecord record(u"0C8F2D4E-6A1B-4C3D-9E5F-7A8B9C0D1E2F"_s, device.id,
            now.addDays(-day), 24 * 37, QList<qint64>(24, 37), device);
        store.setData(KeyboardMonitor::storageKey(record), *record.toJson());
    }
    {
        KeyboardMonitor monitor(nullptr);
        if (monitor.currentRecord().dailyCount() == 0)
            state.SkipWithError("today's record was not loaded");
        for (auto _ : state)
            monitor.recordKeystroke();
        if (!store.lastWriteSucceeded())
            state.SkipWithError("a write failed");
    }
    KeyEventMonitor::setGlobal(nullptr);
    UserDefaults::setStandard(nullptr);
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
        const auto small = m_medians.find("recordKeystroke/1");
        const auto large = m_medians.find("recordKeystroke/3650");
        if (small == m_medians.end() || large == m_medians.end() || small->second <= 0)
            return;
        std::printf("median recordKeystroke, 1 record: %.2f us; 3650 records: %.2f us; "
                    "ratio %.3f\n",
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
        benchmark::RegisterBenchmark(("recordKeystroke/" + std::to_string(records)).c_str(),
            [records](benchmark::State& state) { recordKeystroke(state, records); })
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
