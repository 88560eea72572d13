// SPDX-License-Identifier: GPL-3.0-or-later
// The record sync against a server that misbehaves: every fault ends in a
// failed sync, nothing counted is lost, and the next write goes through once
// the server answers properly again.
#include "SyncTestSupport.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/defaults/UserDefaults.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace SyncTest;

namespace {

// The daily count a commit request wrote, or -1.
qint64 committedDailyCount(const FakeHttpServer::Request& request)
{
    // Follows the body of a commit down to the first write. Qt's JSON classes give an empty object
    // for a missing member, so a body of another shape leads to -1 at the end.
    const QJsonObject write = QJsonDocument::fromJson(request.body)
                                  .object()
                                  .value(u"writes")
                                  .toArray()
                                  .first()
                                  .toObject();
    const QJsonValue count
        = write.value(u"update").toObject().value(u"fields").toObject().value(u"dailyCount");
    // Firestore's JSON carries 64-bit integers as strings, hence the detour through toString().
    return count.isObject() ? count.toObject().value(u"integerValue").toString().toLongLong() : -1;
}

} // namespace

// Each row runs the same course: a merge that goes well, a fault on the next write, a retry that
// succeeds and one more write. The server's answers are switched between these steps, so every
// step waits for the one before it.
class TestSyncFaults final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFaultFailsTheSyncAndTheNextWriteSucceeds_data()
    {
        // The name picks the server's behaviour in the test body. A name not matched there is used
        // as an HTTP status, so such a row must be a number.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<FirestoreError::Kind>("kind");
        QTest::newRow("hang") << u"hang"_s << FirestoreError::Kind::networkError;
        QTest::newRow("garbage") << u"garbage"_s << FirestoreError::Kind::unknown;
        QTest::newRow("huge") << u"huge"_s << FirestoreError::Kind::unknown;
        QTest::newRow("drip") << u"drip"_s << FirestoreError::Kind::networkError;
        QTest::newRow("503") << u"503"_s << FirestoreError::Kind::networkError;
        QTest::newRow("403") << u"403"_s << FirestoreError::Kind::permissionDenied;
    }

    void aFaultFailsTheSyncAndTheNextWriteSucceeds()
    {
        QFETCH(QString, fault);
        QFETCH(FirestoreError::Kind, kind);
        FakeHttpServer server;
        const auto store = FirestoreEmulator::storeAt(server.hostAndPort(), u"demo-faults"_s);
        // Short limits, so that the hang and drip rows fail well within the ten seconds the test
        // waits.
        store->setTimeout(400ms);
        store->setDeadline(1500ms);
        // Has to come before the monitor, whose writes should go through this store, and after the
        // store, so that the default is back before the store is destroyed.
        const ReplacedDefault<DocumentStore> restore(DocumentStore::processDefault(), *store);
        BackendConfiguration::configure(
            BackendOptions { u"demo-faults"_s, u"k"_s, u"i"_s, u"s"_s });
        MonitorStandIns world(
            QDateTime(QDate(2024, 5, 1), QTime(14, 20), QTimeZone::utc()), u"Studio"_s);
        FakeIdentityClient identity;
        identity.report(alice);
        // The sign-in merge finds nothing in the cloud.
        server.respond(200, "[]");
        const auto monitor = syncingMonitor(200ms);
        // The merge's request must have arrived before the fault is set, or the merge would meet
        // the fault instead of the write.
        QTRY_COMPARE(server.requests().size(), 1);

        if (fault == u"hang")
            server.hang();
        else if (fault == u"garbage")
            server.respond(200, "\x89PNG\r\n\x1a\n\x00\x01 not json");
        else if (fault == u"huge")
            server.declareLength(100 * 1024 * 1024);
        else if (fault == u"drip")
            server.drip(QByteArray(100000, ' ') + "{}", 50ms);
        else
            server.respond(
                fault.toInt(), R"({"error":{"code":)" + fault.toUtf8() + R"(,"message":"no"}})");
        world.keys.press(5);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::failed, 10000);
        QVERIFY(monitor->error());
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
        QCOMPARE(monitor->error()->firestoreError()->kind(), kind);
        // Nothing counted is lost locally.
        QCOMPARE(monitor->currentRecord().dailyCount(), 5);
        // Reads the stored record as well as the monitor's own, since a failed upload must leave
        // both at 5.
        const auto stored = TypingRecord::fromJson(*UserDefaults::current().dataForKey(
            KeyboardMonitor::storageKey(monitor->currentRecord())));
        QVERIFY(stored);
        QCOMPARE(stored->dailyCount(), 5);

        // The retry brings the cloud up to date without another key-down.
        server.respond(200, "{}");
        // Taken while the retry waits on the world's clock, which has not moved, so the number of
        // requests holds still.
        const qsizetype before = server.requests().size();
        // The first retry is set for exactly five seconds after the failure, and advancing the
        // clock by that much makes it due.
        QCOMPARE(monitor->recordSync().retrySchedule().nextAttempt(), world.clock.now().addSecs(5));
        world.clock.advance(5);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::completed, 10000);
        QCOMPARE(server.requests().size(), before + 1);
        // A commit carries the whole count of the day and not the difference: the retry sends 5
        // and the next key-down sends 6, so a failed write leaves no gap.
        QCOMPARE(committedDailyCount(server.requests().last()), 5);

        world.keys.press();
        QTRY_COMPARE(server.requests().size(), before + 2);
        QCOMPARE(committedDailyCount(server.requests().last()), 6);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
