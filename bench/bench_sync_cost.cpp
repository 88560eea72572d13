// SPDX-License-Identifier: GPL-3.0-or-later
// What the record sync costs the cloud, on a simulated clock:
//   - cloud writes per 1,000 key-downs typed in a human pattern (bursts of
//     20-200 keys at about 8 a second, pauses of 2-30 s), against a server
//     that answers every write;
//   - requests per hour against a server that fails forever (503, 401), with
//     the user typing on in the same pattern.
//
//   bench_sync_cost [--keys N] [--seed N]
//
// The debounce runs on real timers, so real time runs at 1/50 of the
// simulated time; the retries follow the simulated clock directly.
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeNetworkReachability.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timeScale = 50; // simulated ms per real ms
const AuthUser user { u"bench-user"_s, std::nullopt, std::nullopt };

struct World {
    FakeHttpServer server;
    std::unique_ptr<DocumentStore> store;
    std::optional<ReplacedDefault<DocumentStore>> storeInstalled;
    MonitorStandIns stand { QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()),
        u"Bench"_s };
    FakeNetworkReachability network;
    FakeIdentityClient identity;
    std::unique_ptr<KeyboardMonitor> monitor;

    explicit World(std::function<FakeHttpServer::Response(const FakeHttpServer::Request&)> answer)
    {
        server.respondWith(std::move(answer));
        store = FirestoreEmulator::storeAt(server.hostAndPort(), u"demo-bench"_s);
        storeInstalled.emplace(DocumentStore::processDefault(), *store);
        BackendConfiguration::configure(BackendOptions { u"demo-bench"_s, u"k"_s, u"i"_s, {} });
        stand.useZone(QTimeZone::utc());
        identity.report(user);
        monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
        monitor->syncDebouncer().setDelay(Debouncer::defaultDelay / timeScale);
        monitor->syncDebouncer().setMaxWait(Debouncer::defaultMaxWait / timeScale);
        monitor->recordSync().retrySchedule().setCheckInterval(1ms);
        QTest::qWait(200); // the sign-in merge
    }

    // Simulated time passes: the clock, and real time at 1/50.
    void pass(qint64 simulatedMs)
    {
        stand.clock.set(stand.clock.now().addMSecs(simulatedMs));
        QTest::qWait(int(simulatedMs / timeScale));
    }

    qsizetype commits() const
    {
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
            [](const FakeHttpServer::Request& request) {
                return request.target.contains(":commit");
            });
    }
};

// Types `keys` key-downs in bursts and pauses; returns the simulated ms it
// took. Counts the pauses longer than the debounce into `longPauses`.
qint64 typeLikeAPerson(World& world, int keys, QRandomGenerator& random, int* longPauses = nullptr)
{
    qint64 elapsed = 0;
    while (keys > 0) {
        const int burst = std::min(keys, int(random.bounded(20, 201)));
        for (int i = 0; i < burst; ++i) {
            world.stand.keys.press();
            world.pass(125);
            elapsed += 125;
        }
        keys -= burst;
        const qint64 pause = random.bounded(2000, 30001);
        if (longPauses && pause > 5000)
            ++*longPauses;
        world.pass(pause);
        elapsed += pause;
    }
    world.pass(10000); // the last debounce
    return elapsed + 10000;
}

void writesPerThousandKeys(int keys, quint32 seed)
{
    World world([](const FakeHttpServer::Request& request) {
        if (request.target.contains(":runQuery"))
            return FakeHttpServer::Response { 200, "[]" };
        return FakeHttpServer::Response { 200, "{}" };
    });
    QRandomGenerator random(seed);
    const qsizetype before = world.commits();
    int longPauses = 0;
    const qint64 took = typeLikeAPerson(world, keys, random, &longPauses);
    const qsizetype writes = world.commits() - before;
    std::printf("human typing: %d key-downs in %.1f simulated minutes, %d pauses over 5 s -> "
                "%lld cloud writes (%.1f per 1,000 key-downs)\n",
        keys, double(took) / 60000.0, longPauses, qlonglong(writes),
        1000.0 * double(writes) / keys);
}

void requestsPerHourFailing(int status, quint32 seed)
{
    const QByteArray body
        = R"({"error":{"code":)" + QByteArray::number(status) + R"(,"message":"no"}})";
    World world([&](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response { status, body };
    });
    QRandomGenerator random(seed);
    const QDateTime start = world.stand.clock.now();
    QList<QDateTime> times;
    qsizetype seen = world.server.requests().size();
    // The user keeps typing in the human pattern for the whole hour.
    while (world.stand.clock.now() < start.addSecs(3600)) {
        typeLikeAPerson(world, int(random.bounded(20, 201)), random);
        for (; seen < world.server.requests().size(); ++seen)
            times.append(world.stand.clock.now());
    }
    const auto after = [&](int minutes) {
        return std::count_if(times.cbegin(), times.cend(),
            [&](const QDateTime& at) { return at >= start.addSecs(60 * minutes); });
    };
    std::printf("server answering %d for an hour, typing on: %lld requests in the hour, "
                "%lld after the first 10 minutes, %lld in the last 30\n",
        status, qlonglong(seen), qlonglong(after(10)), qlonglong(after(30)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ u"keys"_s, u"key-downs to type"_s, u"N"_s, u"1000"_s });
    parser.addOption({ u"seed"_s, u"random seed"_s, u"N"_s, u"42"_s });
    parser.addHelpOption();
    parser.process(app);
    const auto seed = parser.value(u"seed"_s).toUInt();
    writesPerThousandKeys(parser.value(u"keys"_s).toInt(), seed);
    requestsPerHourFailing(503, seed);
    requestsPerHourFailing(401, seed);
    return 0;
}
