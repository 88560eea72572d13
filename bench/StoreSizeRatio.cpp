// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSizeRatio.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

namespace {

constexpr int small = 1;
constexpr int large = 3650;

std::string runName(const std::string& name, int records)
{
    return name + '/' + std::to_string(records);
}

// The console output plus the ratio of the two medians at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string name)
        : m_name(std::move(name))
    {
    }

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
        const auto few = m_medians.find(runName(m_name, small));
        const auto many = m_medians.find(runName(m_name, large));
        if (few == m_medians.end() || many == m_medians.end() || few->second <= 0)
            return;
        std::printf("median %s, 1 record: %.2f us; 3650 records: %.2f us; ratio %.3f\n",
            m_name.c_str(), few->second, many->second, many->second / few->second);
    }

private:
    std::string m_name;
    std::map<std::string, double> m_medians;
};

} // namespace

int runAtStoreSizes(int argc, char* argv[], const std::string& name,
    const std::function<void(benchmark::State&, int storedRecords)>& body)
{
    QCoreApplication app(argc, argv);
    for (const int records : { small, large }) {
        benchmark::RegisterBenchmark(runName(name, records).c_str(),
            [records, body](benchmark::State& state) { body(state, records); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(name);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
