// SPDX-License-Identifier: GPL-3.0-or-later
// Document store round trips against the Firestore emulator.
//
//   bench_firestore [benchmark options]
//
// Uses the emulator at FIRESTORE_EMULATOR_HOST when set, otherwise starts one
// with tests/fixtures/emulator.sh for the length of the run. Reports requests
// and connections per operation (counted by a local proxy in front of the
// emulator) and the median time per write, next to curl sending the same
// request body in the same run.

#include "EmulatorBenchmark.h"
#include "cloud/firestore/AccessTokenProvider.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/RestWrite.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Firebase tools treat project ids starting with "demo-" as emulator-only, so no real project is
// touched. The stores and the curl URL share this id and so write to the same database.
const auto project = u"demo-bench-firestore"_s;

// The Firestore emulator accepts the bearer token "owner" as an administrator and skips the
// security rules. The curl benchmark sends the same token in its own header.
class OwnerToken final : public AccessTokenProvider {
public:
    QCoro::Task<std::optional<QString>> idToken() override
    {
        std::optional<QString> token = u"owner"_s;
        co_return token;
    }
};

// Forwards TCP connections to the emulator and counts connections and the
// HTTP requests sent over them.
class CountingProxy final : public QObject {
public:
    CountingProxy(const QString& host, quint16 port)
    {
        // Port 0 lets the system pick a free port, which hostAndPort() reads back. The proxy has
        // no thread of its own: it accepts and forwards only while this thread's event loop runs.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this, host, port] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                ++connections;
                // The client socket is the parent, so deleting the client also deletes its
                // upstream socket.
                auto* upstream = new QTcpSocket(client);
                upstream->connectToHost(host, port);
                // One buffer per client connection, because a request may arrive over several
                // reads and bytes of different connections must not mix.
                auto* pending = new QByteArray;
                connect(
                    client, &QTcpSocket::readyRead, upstream, [this, client, upstream, pending] {
                        const QByteArray data = client->readAll();
                        countRequests(*pending, data);
                        // Qt buffers bytes written while the socket is still connecting, so the
                        // first request needs no wait for the upstream connection.
                        upstream->write(data);
                    });
                connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
                connect(client, &QTcpSocket::disconnected, client, [client, pending] {
                    delete pending;
                    client->deleteLater();
                });
            }
        });
    }

    QString hostAndPort() const { return u"127.0.0.1:%1"_s.arg(m_server.serverPort()); }

    int connections = 0;
    int requests = 0;

private:
    // Request heads followed by Content-Length bytes of body.
    void countRequests(QByteArray& pending, const QByteArray& data)
    {
        pending += data;
        // One read may complete several requests, so this loops until the buffer holds no whole
        // one. With the blank line at offset 100 and a Content-Length of 50, a request takes 154
        // bytes: at 120 bytes it returns and keeps them for the next read, at 160 it counts one
        // and keeps 6.
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // A request without the header counts as having no body.
            qsizetype length = 0;
            for (const QByteArray& line : pending.left(end).split('\n')) {
                // The prefix is 15 characters long, hence mid(15); trimmed() also drops the
                // carriage return that splitting at the newline leaves.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (pending.size() < end + 4 + length)
                return;
            pending.remove(0, end + 4 + length);
            ++requests;
        }
    }

    QTcpServer m_server;
};

// The address reaches the store through the environment, so the variable is changed just around
// the construction. Putting it back keeps emulatorHost() returning the emulator and not the proxy.
std::unique_ptr<DocumentStore> storeAt(const QString& hostAndPort)
{
    const QByteArray saved = qgetenv("FIRESTORE_EMULATOR_HOST");
    qputenv("FIRESTORE_EMULATOR_HOST", hostAndPort.toUtf8());
    auto store = std::make_unique<DocumentStore>(project);
    qputenv("FIRESTORE_EMULATOR_HOST", saved);
    store->setAccessTokenProvider(std::make_shared<OwnerToken>());
    return store;
}

// The numbers vary with i but need not add up: record(2) has 6 at hour 3, 46 at hour 23 and a
// total of 2.
FieldMap record(int i)
{
    FieldMap hourly;
    for (int hour = 0; hour < 24; ++hour)
        hourly.insert(QString::number(hour), hour * i);
    return { { u"deviceId"_s, u"bench-device"_s }, { u"totalCount"_s, i },
        { u"hourlyCounts"_s, hourly }, { u"lastUpdated"_s, ServerTimestamp {} } };
}

WriteBatch batchOf(int size, int round)
{
    WriteBatch batch;
    // Adding the round gives each document a new value every time: d_3 gets 4 in round 1 and 5 in
    // round 2.
    for (int i = 0; i < size; ++i)
        batch.set(u"users/bench/typing_records/d_%1"_s.arg(i), record(round + i), true);
    return batch;
}

// Sorts its own copy. For an even number of samples it takes the upper of the two middle ones,
// such as the third of four.
double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The emulator's host:port; storeAt sets the variable only for a moment.
QString emulatorHost()
{
    return qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
}

using Operation = std::function<void(DocumentStore&, int round)>;

// A new proxy and store start the counts at zero. Requests are averaged, so 5 requests over 5
// operations give 1, while connections stay a total for the whole run.
void countOver(benchmark::State& state, const Operation& operation, int operations)
{
    const QStringList parts = emulatorHost().split(u':');
    CountingProxy proxy(parts.value(0), quint16(parts.value(1).toUInt()));
    const auto store = storeAt(proxy.hostAndPort());
    for (int i = 0; i < operations; ++i)
        operation(*store, i);
    state.counters["requests_per_op"] = double(proxy.requests) / operations;
    state.counters["connections"] = proxy.connections;
}

// Times the operation once per iteration straight at the emulator, then
// counts what `counted` more of it send through the proxy.
void measure(benchmark::State& state, const Operation& operation, int counted)
{
    // The timed store bypasses the proxy, so forwarding adds nothing to the samples.
    const auto store = storeAt(emulatorHost());
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        operation(*store, ++round);
        // Samples are in milliseconds but SetIterationTime takes seconds: 2,500,000 ns is stored
        // as 2.5 and reported as 0.0025.
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(samples.back() / 1e3);
    }
    state.counters["median_ms"] = median(samples);
    countOver(state, operation, counted);
}

void BM_CommitBatchOf30(benchmark::State& state)
{
    // All 30 writes go into a single commit, so the median is the time per batch, not per
    // document.
    measure(
        state, [](DocumentStore& store, int round) { awaitTask(store.commit(batchOf(30, round))); },
        5);
}
// With manual time, the minimum of one second is measured on the reported times, not on the whole
// loop.
BENCHMARK(BM_CommitBatchOf30)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SequenceOfWrites(benchmark::State& state)
{
    measure(
        state,
        [](DocumentStore& store, int round) {
            // Each write is awaited before the next starts, and all go to one document, so they
            // never overlap.
            awaitTask(store.setDocument(u"users/bench/typing_records/seq"_s, record(round), true));
        },
        20);
}
BENCHMARK(BM_SequenceOfWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same write as BM_SequenceOfWrites, sent by curl: one process and one
// connection per request; time_total as curl measures it.
void BM_CurlSameWrite(benchmark::State& state)
{
    const QString name = u"projects/"_s + project
        + u"/databases/(default)/documents/users/bench/typing_records/seq"_s;
    // Built once, so every iteration posts the same values, unlike the store's writes, which
    // change each round.
    const QJsonObject body { { u"writes"_s, QJsonArray { RestWrite::merge(name, record(1)) } } };
    QTemporaryDir dir;
    QFile file(dir.filePath(u"body.json"_s));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Closing flushes the body to disk before curl reads it. The directory must outlive the loop,
    // since QTemporaryDir removes it when destroyed.
    file.close();
    const QString url = u"http://"_s + emulatorHost() + u"/v1/projects/"_s + project
        + u"/databases/(default)/documents:commit"_s;
    std::vector<double> samples;
    for (auto _ : state) {
        QProcess curl;
        curl.start(u"curl"_s,
            { u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{time_total}"_s, u"-X"_s, u"POST"_s,
                u"-H"_s, u"Content-Type: application/json"_s, u"-H"_s,
                u"Authorization: Bearer owner"_s, u"--data-binary"_s, u"@"_s + file.fileName(),
                url });
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        // curl prints seconds, and its figure leaves out the cost of starting the process.
        samples.push_back(curl.readAllStandardOutput().trimmed().toDouble() * 1e3);
        state.SetIterationTime(samples.back() / 1e3);
    }
    state.counters["median_ms"] = median(samples);
    // Set by hand, since these requests do not pass through the proxy.
    state.counters["requests_per_op"] = 1;
}
BENCHMARK(BM_CurlSameWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // The sockets, QProcess and the event loop need the application object, so it is created
    // before any benchmark runs.
    QCoreApplication app(argc, argv);
    return EmulatorBenchmark::run(argc, argv, { EmulatorBenchmark::Server::firestore });
}
