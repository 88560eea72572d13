// SPDX-License-Identifier: GPL-3.0-or-later
// Pending records reach the cloud by themselves: against a server that fails
// forever only the backoff makes requests (5 s doubling to 5 minutes) and
// key-downs add none; a day that ended offline goes up when the network comes
// back; what is owed to one account is never written into another.
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationNames.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeNetworkReachability.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "typing/Debouncer.h"
#include "typing/FinalWrites.h"
#include "typing/KeyboardMonitor.h"
#include "typing/PendingRecords.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These two accounts stand apart by uid, which also picks the store key for what is owed, as
// PendingRecords::storageKey(alice.uid) does below.
const AuthUser alice { u"alice"_s, u"Alice"_s, std::nullopt };
const AuthUser bob { u"bob"_s, u"Bob"_s, std::nullopt };

// The documents a commit request wrote: name's last segment -> dailyCount.
QMap<QString, qint64> committed(const FakeHttpServer::Request& request)
{
    // Firestore's JSON form carries a 64-bit integer as a string, so the count goes through
    // toString and toLongLong. A request with no "writes" array, such as the merge's runQuery,
    // gives an empty map, which lets callers pass any recorded request. If one commit names a
    // document twice, the later write wins.
    QMap<QString, qint64> documents;
    const QJsonArray writes
        = QJsonDocument::fromJson(request.body).object().value(u"writes").toArray();
    for (const QJsonValue& write : writes) {
        const QJsonObject update = write.toObject().value(u"update").toObject();
        // Section -1 is the text after the last slash, so ".../typing_records/Studio_2024-05-01"
        // becomes "Studio_2024-05-01".
        const QString name = update.value(u"name").toString().section(u'/', -1);
        documents.insert(name,
            update.value(u"fields")
                .toObject()
                .value(u"dailyCount")
                .toObject()
                .value(u"integerValue")
                .toString()
                .toLongLong());
    }
    return documents;
}

} // namespace

// Drives a real KeyboardMonitor and FirestoreService against a fake HTTP server. Two kinds of time
// are at work: the debounce, the request timeout and the retry's check interval run in real
// milliseconds, while the backoff is measured on the simulated clock in m_world. A test therefore
// moves the clock to make a retry due, then waits a moment of real time for the request. Setting
// or clearing m_failure turns the outage on and off between requests.
class TestSyncRetry final : public QObject {
    Q_OBJECT

private:
    // The fixtures are held in optionals and pointers so that init can build fresh ones for each
    // test and data row, and cleanup can destroy them in an order of its choosing.
    std::optional<FakeHttpServer> m_server;
    std::unique_ptr<DocumentStore> m_store;
    std::optional<ReplacedDefault<DocumentStore>> m_installedStore;
    std::optional<MonitorStandIns> m_world;
    std::optional<FakeNetworkReachability> m_network;
    std::optional<FakeIdentityClient> m_identity;
    // Simulated times, taken from m_world's clock as the responder runs, so they can be compared
    // with the backoff and not with real time.
    QList<QDateTime> m_requestTimes;
    QByteArray m_failure; // the answer while the server fails; empty: it works
    int m_failureStatus = 503;

    // Builds the monitor on whatever store, clock and account are installed at that moment, so
    // init must have run, and a test that wants a signed-in start reports the account first.
    // Destroying the monitor starts a last write, which FinalWrites tracks.
    std::unique_ptr<KeyboardMonitor> makeMonitor()
    {
        auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
        monitor->syncDebouncer().setDelay(30ms);
        RetrySchedule& retry = monitor->recordSync().retrySchedule();
        // The schedule looks at the simulated clock every 5 ms of real time, so a jump of the
        // clock is noticed almost at once.
        retry.setCheckInterval(5ms);
        // Without jitter the waits are exact, which lets a test compare them with 5, 10, 20 and so
        // on to the second.
        retry.setJitter([] { return 0.0; });
        return monitor;
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the store needs the server's address, and the store must be the
        // process default before a test makes a monitor.
        m_server.emplace();
        m_store = FirestoreEmulator::storeAt(m_server->hostAndPort(), u"demo-retry"_s);
        // Short, so that a request the server never answers fails within a fraction of the 5 s the
        // tests wait for a retry to be armed.
        m_store->setTimeout(200ms);
        m_installedStore.emplace(DocumentStore::processDefault(), *m_store);
        BackendConfiguration::configure(BackendOptions { u"demo-retry"_s, u"k"_s, u"i"_s, u"s"_s });
        m_world.emplace(QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()), u"Studio"_s);
        m_world->useZone(QTimeZone::utc());
        m_network.emplace(true);
        m_identity.emplace();
        m_requestTimes.clear();
        m_failure.clear();
        // The responder reads m_failure anew for each request, so a test changes the server's
        // behaviour without installing another responder. It uses m_world's clock, so m_world must
        // outlive the requests; cleanup sees to that by waiting for the final writes first.
        m_server->respondWith([this](const FakeHttpServer::Request& request) {
            m_requestTimes.append(m_world->clock.now());
            if (!m_failure.isEmpty())
                return FakeHttpServer::Response { m_failureStatus, m_failure };
            // A query is answered with a JSON array; an empty one tells the sign-in merge that the
            // cloud holds no records.
            if (request.target.contains(":runQuery"))
                return FakeHttpServer::Response { 200, "[]" };
            return FakeHttpServer::Response { 200, "{}" };
        });
    }

    void cleanup()
    {
        // The teardown's write must end before its server goes.
        QVERIFY(FinalWrites::waitForAll(5s));
        // Torn down in the reverse of init's order: the replaced default is taken out before the
        // store it was given is destroyed, and the server goes last because the store talks to it.
        m_identity.reset();
        m_network.reset();
        m_world.reset();
        m_installedStore.reset();
        m_store.reset();
        m_server.reset();
    }

    void aServerThatFailsForeverIsTriedOnTheBackoffOnly_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<SyncState::Failure>("failure");
        // The rows differ in the failure shown to the user, yet all must follow the same backoff:
        // even a 401, which asks for a new sign-in, is retried on the same schedule.
        QTest::newRow("503") << u"503"_s << SyncState::Failure::noConnection;
        QTest::newRow("401") << u"401"_s << SyncState::Failure::signInAgain;
        QTest::newRow("hang") << u"hang"_s << SyncState::Failure::noConnection;
    }

    void aServerThatFailsForeverIsTriedOnTheBackoffOnly()
    {
        QFETCH(QString, fault);
        QFETCH(SyncState::Failure, failure);
        if (fault == u"hang") {
            m_server->hang();
        } else {
            m_failureStatus = fault.toInt();
            m_failure = R"({"error":{"code":)" + fault.toUtf8() + R"(,"message":"no"}})";
        }
        const QDateTime start = m_world->clock.now();
        // Reported before the monitor exists, so the first request comes from the sign-in alone,
        // with no key-down.
        m_identity->report(alice);
        const auto monitor = makeMonitor();
        RetrySchedule& retry = monitor->recordSync().retrySchedule();
        QTRY_VERIFY_WITH_TIMEOUT(retry.isWaiting(), 5000);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(monitor->recordSync().syncState().failure, failure);

        QList<qint64> waits;
        QDateTime last = start;
        // Each round covers one retry. With exact waits the attempts fall 5, 15, 35, 75, 155, 315,
        // 615, 915 s after the start and then every 300 s; the round begun at 3315 s still runs,
        // and its attempt at 3615 s ends the loop.
        while (m_world->clock.now() < start.addSecs(3600)) {
            const qsizetype before = m_server->requests().size();
            const QDateTime next = retry.nextAttempt();
            waits.append(last.secsTo(next));
            // Typing while the retry waits makes no request of its own.
            m_world->keys.press(20);
            // One second before the retry is due, 100 ms of real time is enough for the 30 ms
            // debounce to run out, so a request caused by the 20 key-downs would show up here.
            m_world->clock.set(next.addSecs(-1));
            QTest::qWait(100);
            QCOMPARE(m_server->requests().size(), before);
            m_world->clock.set(next);
            QTRY_COMPARE(m_server->requests().size(), before + 1);
            // Waits until the attempt has failed and the next one is armed; otherwise the next
            // round could read the old nextAttempt.
            QTRY_VERIFY_WITH_TIMEOUT(retry.isWaiting(), 5000);
            last = next;
        }
        QCOMPARE(waits.mid(0, 8), (QList<qint64> { 5, 10, 20, 40, 80, 160, 300, 300 }));
        // Index 6 holds the first 300, the cap: doubling 160 would give 320.
        QVERIFY(
            std::all_of(waits.cbegin() + 6, waits.cend(), [](qint64 wait) { return wait == 300; }));
        // After the first ten minutes, twelve requests an hour at most.
        const auto late = std::count_if(m_requestTimes.cbegin(), m_requestTimes.cend(),
            [&](const QDateTime& at) { return at >= start.addSecs(600); });
        // Attempts from 615 s to 3615 s in steps of 300 s make (3615 - 615) / 300 + 1 = 11.
        QVERIFY2(late <= 11, QByteArray::number(qint64(late)));
        QCOMPARE(monitor->recordSync().syncState().phase, SyncState::Phase::waiting);
    }

    void aDayThatEndedOfflineGoesUpWhenTheNetworkComesBack()
    {
        m_failure = R"({"error":{"code":503,"message":"down"}})";
        m_world->clock.set(QDateTime(QDate(2024, 5, 1), QTime(23, 58), QTimeZone::utc()));
        m_identity->report(alice);
        const auto monitor = makeMonitor();
        // The retry must be armed before typing, so that the four key-downs find a wait in
        // progress and start no write of their own.
        QTRY_VERIFY_WITH_TIMEOUT(monitor->recordSync().retrySchedule().isWaiting(), 5000);
        m_world->keys.press(4);
        QTest::qWait(100); // the debounce runs out; the write waits for the retry
        m_world->clock.set(QDateTime(QDate(2024, 5, 1), QTime(23, 59), QTimeZone::utc()));
        // Going to sleep writes at once instead of waiting for the retry; that write fails as
        // well, so the day ends with its 4 key-downs owed.
        m_world->centers.workspace.post(NotificationName::workspaceWillSleep);
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::failed);
        m_network->setOnline(false);
        m_world->clock.set(QDateTime(QDate(2024, 5, 2), QTime(7, 0), QTimeZone::utc()));
        // Waking on 2 May starts a new record, so from here two days have to reach the cloud.
        m_world->centers.workspace.post(NotificationName::workspaceDidWake);
        QTRY_VERIFY(monitor->currentRecord().dateKey() == u"2024-05-02"_s);
        QTRY_VERIFY_WITH_TIMEOUT(monitor->recordSync().retrySchedule().isWaiting(), 5000);
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::failed);
        const QStringList owed = monitor->recordSync().pendingRecords().keys(alice.uid);
        QVERIFY(owed.contains(u"typing_record_Studio_2024-05-01"_s));
        // The list is also kept in the user defaults under the account's own key, so it does not
        // depend on this monitor staying alive.
        QVERIFY(UserDefaults::current().dataForKey(PendingRecords::storageKey(alice.uid)));

        // Back, with no key-down: the ended day and the new one go up at once.
        m_failure.clear();
        // Earlier requests failed but are still recorded by the server; counting from here leaves
        // only those sent after the return.
        const qsizetype before = m_server->requests().size();
        m_network->setOnline(true);
        QTRY_COMPARE(monitor->recordSync().syncState().phase, SyncState::Phase::synced);
        const QList<FakeHttpServer::Request> sent = m_server->requests().mid(before);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(committed(sent.last()).value(u"Studio_2024-05-01"_s), 4);
        // Checked with contains, because the new day's count is 0 and value() would give 0 for a
        // missing document too.
        QVERIFY(committed(sent.last()).contains(u"Studio_2024-05-02"_s));
        QCOMPARE(monitor->recordSync().pendingRecords().keys(alice.uid), QStringList());
        QVERIFY(!UserDefaults::current().dataForKey(PendingRecords::storageKey(alice.uid)));
    }

    void whatIsOwedOutlivesARunThatEndedOffline()
    {
        m_failure = R"({"error":{"code":503,"message":"down"}})";
        m_identity->report(alice);
        QString key;
        {
            // The inner scope is the first run: leaving it destroys the monitor and starts its
            // final write. The key is declared outside because the second run needs it.
            const auto monitor = makeMonitor();
            QTRY_VERIFY_WITH_TIMEOUT(monitor->recordSync().retrySchedule().isWaiting(), 5000);
            m_world->keys.press(7);
            QTest::qWait(100); // the debounce runs out; the write waits for the retry
            key = KeyboardMonitor::storageKey(monitor->currentRecord());
            // Ends still offline; its last write fails like the others.
        }
        // The final write must have failed before the list is read, and before the server is made
        // to work again, or it could deliver the count itself.
        QVERIFY(FinalWrites::waitForAll(5s));
        const auto owed = UserDefaults::current().dataForKey(PendingRecords::storageKey(alice.uid));
        QVERIFY(owed && owed->contains(key.toUtf8()));

        // The next run starts online and brings the cloud up to date by itself.
        m_failure.clear();
        const qsizetype before = m_server->requests().size();
        const auto monitor = makeMonitor();
        QTRY_COMPARE(monitor->recordSync().syncState().phase, SyncState::Phase::synced);
        qint64 sent = -1;
        // Takes the highest count sent for the record. Requests that don't carry it give -1, so a
        // result of -1 would mean it never went up. Cutting "typing_record_" from the storage key
        // leaves the document's name.
        for (const FakeHttpServer::Request& request : m_server->requests().mid(before))
            sent
                = std::max(sent, committed(request).value(key.mid(u"typing_record_"_s.size()), -1));
        QCOMPARE(sent, 7);
        QTRY_VERIFY(!UserDefaults::current().dataForKey(PendingRecords::storageKey(alice.uid)));
    }

    void whatIsOwedToOneAccountGoesOnlyToThatAccount_data()
    {
        QTest::addColumn<AuthUser>("user");
        QTest::addColumn<bool>("written");
        QTest::newRow("the account it was counted for") << alice << true;
        QTest::newRow("another account") << bob << false;
    }

    void whatIsOwedToOneAccountGoesOnlyToThatAccount()
    {
        QFETCH(AuthUser, user);
        QFETCH(bool, written);
        // A record older than the sign-in merge's 30 days, still owed to alice
        // from an earlier run.
        const TypingRecord old(u"R-OLD"_s, u"Studio"_s,
            QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()), 9, QList<qint64>(24, 0),
            DeviceInfo::current());
        const QString key = KeyboardMonitor::storageKey(old);
        // Leaves the defaults as an earlier run would: the record under its own key, and that key
        // in alice's list. 1 March is 61 days before the simulated 1 May, so the merge's window
        // can't be what uploads it.
        UserDefaults::current().setData(key, *old.toJson());
        UserDefaults::current().setData(
            PendingRecords::storageKey(alice.uid), QJsonDocument(QJsonArray { key }).toJson());

        m_identity->report(user);
        const auto monitor = makeMonitor();
        QTRY_COMPARE(monitor->recordSync().syncState().phase, SyncState::Phase::synced);
        if (written)
            QTRY_VERIFY(monitor->recordSync().pendingRecords().keys(alice.uid).isEmpty());
        else
            QTest::qWait(200); // nothing goes to another account
        // Looks through all requests, not just the last, because the record may travel in any
        // commit, or must be in none.
        bool sent = false;
        for (const FakeHttpServer::Request& request : m_server->requests())
            sent = sent || committed(request).contains(u"Studio_2024-03-01"_s);
        QCOMPARE(sent, written);
        // For bob the list must still hold the key, so that alice's record can go up when she
        // signs in again.
        QCOMPARE(monitor->recordSync().pendingRecords().keys(alice.uid).isEmpty(), written);
    }
};

QTEST_GUILESS_MAIN(TestSyncRetry)
#include "test_sync_retry.moc"
