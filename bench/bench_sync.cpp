// SPDX-License-Identifier: GPL-3.0-or-later
// Requests the record sync sends to the Firestore emulator:
//   - a sign-in with 30 days of local records must be 2 requests (one query,
//     one commit of 30 merged records);
//   - a burst of 1,000 key-downs must be 1 write, after the burst.
//
//   bench_sync [benchmark options]
//
// Uses the emulator at FIRESTORE_EMULATOR_HOST when set, otherwise starts one
// with tests/fixtures/emulator.sh for the length of the run. Requests are
// counted on the document store's network access manager; the counters
// "requests", "queries" and "commits" are per iteration.
#include "EmulatorBenchmark.h"
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeKeyEventMonitor.h"
#include "support/FirestoreEmulator.h"
#include "support/FixedHostName.h"
#include "support/RequestCounter.h"
#include "support/TemporaryStore.h"
#include "support/TestNotificationCenters.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"

#include <QCoreApplication>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const AuthUser user { u"bench-user"_s, std::nullopt, std::nullopt };
constexpr int days = 30;
constexpr int burst = 1000;

// One isolated world per benchmark: store, host name, key source, centers,
// a signed-out identity and a project of the emulator.
struct World {
    FirestoreEmulator emulator { u"bench-sync"_s };
    TemporaryStore store;
    FixedHostName host { u"Bench"_s };
    FakeKeyEventMonitor keys;
    TestNotificationCenters centers;
    FakeIdentityClient identity;
    RequestCounter requests { &DocumentStore::current() };

    World()
    {
        emulator.useAsDefault();
        emulator.reset();
    }
};

bool waitFor(RequestCounter& requests, qsizetype count)
{
    return QTest::qWaitFor([&] { return requests.requests().size() >= count; }, 30000);
}

void report(benchmark::State& state, RequestCounter& requests, qint64 iterations)
{
    const auto perIteration
        = [iterations](qsizetype count) { return double(count) / double(iterations); };
    state.counters["requests"] = perIteration(requests.requests().size());
    state.counters["queries"] = perIteration(requests.count(u"runQuery"_s));
    state.counters["commits"] = perIteration(requests.count(u"commit"_s));
}

void signInMergeOfThirtyDays(benchmark::State& state)
{
    World world;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DeviceInfo device = DeviceInfo::current();
    for (int day = 0; day < days; ++day) {
        const TypingRecord record(u"0C8F2D4E-6A1B-4C3D-9E5F-7A8B9C0D1E2F"_s, device.id,
            now.addDays(-day), 24 * 37, QList<qint64>(24, 37), device);
        world.store.store().setData(KeyboardMonitor::storageKey(record), *record.toJson());
    }
    KeyboardMonitor monitor(std::make_shared<FirestoreService>());
    QCoreApplication::processEvents();
    world.requests.clear();
    qint64 iterations = 0;
    for (auto _ : state) {
        const qsizetype before = world.requests.requests().size();
        world.identity.report(user);
        if (!waitFor(world.requests, before + 2)) {
            state.SkipWithError("the merge did not finish");
            break;
        }
        ++iterations;
    }
    if (monitor.error())
        state.SkipWithError("the merge reported an error");
    if (world.emulator.documentPaths(u"users/bench-user/typing_records"_s).size() != days)
        state.SkipWithError("not every day was uploaded");
    QTest::qWait(100);
    report(state, world.requests, std::max<qint64>(iterations, 1));
}

void burstOfKeyDowns(benchmark::State& state)
{
    World world;
    world.identity.report(user);
    KeyboardMonitor monitor(std::make_shared<FirestoreService>());
    monitor.syncDebouncer().setDelay(std::chrono::milliseconds(50));
    // The sign-in query (a write of the monitor released before may still
    // be finishing).
    if (!QTest::qWaitFor([&] { return world.requests.count(u"runQuery"_s) == 1; }, 30000))
        state.SkipWithError("the sign-in merge did not query");
    QTest::qWait(200);
    world.requests.clear();
    qint64 iterations = 0;
    for (auto _ : state) {
        const qsizetype before = world.requests.requests().size();
        world.keys.press(burst);
        if (!waitFor(world.requests, before + 1)) {
            state.SkipWithError("the burst was not written");
            break;
        }
        ++iterations;
    }
    QTest::qWait(200);
    if (monitor.syncStatus() != SyncStatus::completed)
        state.SkipWithError("the last write did not complete");
    report(state, world.requests, std::max<qint64>(iterations, 1));
}

BENCHMARK(signInMergeOfThirtyDays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(burstOfKeyDowns)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return EmulatorBenchmark::run(argc, argv, { EmulatorBenchmark::Server::firestore });
}
