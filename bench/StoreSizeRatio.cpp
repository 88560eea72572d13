// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSizeRatio.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

namespace {

// Registers each body at two store sizes and compares the medians. runAtStoreSizes() and
// RatioReporter meet through runName(): the names given at registration are the keys under which
// ReportRuns() keeps each median and Finalize() looks up the pair. The summary line spells out
// both sizes as text, so a change to these constants has to be made there too.
constexpr int small = 1;
constexpr int large = 3650;

std::string runName(const std::string& name, int records)
{
    return name + '/' + std::to_string(records);
}

// The console output plus the ratio of the two medians of each name at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::string> names)
        : m_names(std::move(names))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also yield other aggregates, such as the mean, which are passed over.
            // function_name is the registered name alone, such as "load/3650", without the
            // repetition suffix of the full name, so it matches runName().
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const std::string& name : m_names) {
            const auto few = m_medians.find(runName(name, small));
            const auto many = m_medians.find(runName(name, large));
            // A benchmark filter can leave out either size, and a zero median cannot be divided
            // by; such a name gets no ratio line.
            if (few == m_medians.end() || many == m_medians.end() || few->second <= 0)
                continue;
            // The times are in the unit set at registration, microseconds. Medians of 20 and 21
            // give a ratio of 1.050.
            std::printf("median %s, 1 record: %.2f us; 3650 records: %.2f us; ratio %.3f\n",
                name.c_str(), few->second, many->second, many->second / few->second);
        }
    }

private:
    std::vector<std::string> m_names;
    std::map<std::string, double> m_medians;
};

} // namespace

int runAtStoreSizes(int argc, char* argv[], const std::string& name, const StoreSizeBody& body)
{
    return runAtStoreSizes(argc, argv, { { name, body } });
}

int runAtStoreSizes(
    int argc, char* argv[], const std::vector<std::pair<std::string, StoreSizeBody>>& bodies)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> names;
    for (const auto& [name, body] : bodies) {
        names.push_back(name);
        for (const int records : { small, large }) {
            // The lambda keeps its own copies of records and body, because it runs later, from
            // RunSpecifiedBenchmarks().
            benchmark::RegisterBenchmark(runName(name, records).c_str(),
                [records, body = body](benchmark::State& state) { body(state, records); })
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(names));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
