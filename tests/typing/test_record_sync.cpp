// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncTestSupport.h"
#include "base/Calendar.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "support/RequestCounter.h"
#include "typing/Debouncer.h"
#include "typing/FinalWrites.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace SyncTest;

namespace {

// Runs monitors against a Firestore emulator and checks which requests go out, in which order, and
// what the cloud holds afterwards. A test plants local and cloud records, reports an account
// through the fake identity client, presses keys and then compares the request log with the exact
// list it expects. Two clocks are at work: the debounce runs in real time, so tests wait for it,
// while retries follow the world's clock, which moves only when a test advances it.
const QTimeZone newYork("America/New_York");
// The debounce delay for most tests. cleanup() waits this long too, so a longer value slows every
// test.
constexpr std::chrono::milliseconds shortDelay(300);

} // namespace

// The emulator and the request counter live for the whole run and are emptied before each test,
// while the world and the identity client are rebuilt each time.
class TestRecordSync final : public QObject {
    Q_OBJECT

private:
    FirestoreEmulator m_emulator { u"record-sync"_s };
    // Filled in initTestCase(), because it attaches to the current document store, which must be
    // the emulator's by then.
    std::optional<RequestCounter> m_requests;
    std::optional<MonitorStandIns> m_world;
    std::optional<FakeIdentityClient> m_identity;

    // A monitor whose sign-in merge (a query, with nothing stored) is done.
    std::unique_ptr<KeyboardMonitor> makeSignedInMonitor()
    {
        m_identity->report(alice);
        auto monitor = syncingMonitor(shortDelay);
        // Uses qWaitFor because the QTRY macros return without a value, which does not compile in
        // a function that returns one. A timeout only warns, and the caller's own checks go on
        // from there.
        if (!QTest::qWaitFor(
                [&] { return m_requests->requests() == QStringList { u"runQuery"_s }; }))
            qWarning() << "the sign-in merge did not query:" << m_requests->requests();
        // Drops the merge's query, so callers can compare the log with the requests of their own
        // steps alone.
        m_requests->clear();
        return monitor;
    }

    // Plants a local record for the day that lies daysBack before the world's clock: 29 gives
    // 2024-04-02 and 30 gives 2024-04-01. It does not check that the daily count matches the
    // hourly ones.
    TypingRecord storedRecord(int daysBack, qint64 daily, QList<qint64> hourly)
    {
        const QDateTime date = m_world->calendar->addingDays(m_world->clock.now(), -daysBack);
        const TypingRecord record(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            u"Studio"_s, date, daily, std::move(hourly), DeviceInfo::current());
        m_world->store.store().setData(KeyboardMonitor::storageKey(record), *record.toJson());
        return record;
    }

    // Writes straight into the emulator under alice's account, so it leaves no entry in the
    // request log.
    void putCloud(const TypingRecord& record)
    {
        m_emulator.put(*KeyboardMonitor::documentPath(alice.uid, record), record.documentData());
    }

    // Empty when the cloud has no document for the record's device and day.
    std::optional<CloudCounts> cloud(const TypingRecord& record)
    {
        return cloudCounts(m_emulator, record.deviceId(), record.dateKey());
    }

    QStringList cloudDocuments()
    {
        return m_emulator.documentPaths(u"users/alice/typing_records"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the counter is made, which watches whatever store is current at that
        // moment.
        m_emulator.useAsDefault();
        m_requests.emplace(&DocumentStore::current());
    }

    void init()
    {
        // Installed again for each test, since some tests swap in access without a credential and
        // may end before putting it back.
        m_emulator.useAsDefault();
        m_emulator.reset();
        m_requests->clear();
        m_world.emplace(at("2024-05-01T14:20:00", newYork), u"Studio"_s);
        m_world->useZone(newYork);
        m_identity.emplace();
    }

    void cleanup()
    {
        // Let writes of released monitors end before the next test resets.
        QTest::qWait(int(shortDelay.count()));
        m_identity.reset();
        m_world.reset();
    }

    void aBurstIsWrittenOnceAfterItsLastKeyDown()
    {
        const auto monitor = makeSignedInMonitor();
        // Long enough that a slow machine does not split the burst.
        monitor->syncDebouncer().setDelay(std::chrono::seconds(1));
        // Collects the status at each change, so a skipped or repeated step shows up, not just the
        // final state.
        QList<SyncStatus> seen;
        connect(monitor.get(), &KeyboardMonitor::syncStatusChanged, this,
            [&] { seen.append(monitor->syncStatus()); });
        // Six key-downs take about 600 ms, less than the delay of one second, so each comes before
        // the debounce can run out. The world's clock moves only six seconds and stays in hour 14.
        for (int i = 0; i < 6; ++i) {
            m_world->keys.press();
            m_world->clock.advance(1);
            QTest::qWait(100); // key-downs 100 ms apart
        }
        QCOMPARE(m_requests->requests(), QStringList());
        QTRY_COMPARE(m_requests->requests(), QStringList { u"commit"_s });
        QTRY_COMPARE(seen, (QList<SyncStatus> { SyncStatus::syncing, SyncStatus::completed }));
        // Longer than the debounce of one second, so a second write waiting behind the first would
        // show up here.
        QTest::qWait(1500); // no second write follows
        QCOMPARE(m_requests->requests(), QStringList { u"commit"_s });

        const TypingRecord& record = monitor->currentRecord();
        QCOMPARE(cloud(record), (CloudCounts { 6, hours({ { 14, 6 } }) }));
        const FieldMap fields
            = *m_emulator.fields(*KeyboardMonitor::documentPath(alice.uid, record));
        // Compares the full list, so an added or missing field fails the test. The record's id is
        // not among the fields.
        QCOMPARE(fields.keys(),
            (QStringList { u"dailyCount"_s, u"date"_s, u"deviceId"_s, u"deviceInfo"_s,
                u"hourlyCounts"_s, u"lastUpdated"_s }));
        QCOMPARE(*fields.value(u"date"_s).toString(), u"2024-05-01"_s);
        QVERIFY(fields.value(u"lastUpdated"_s).toTimestamp());
        QVERIFY(!monitor->error());
    }

    // The identity client has reported no account here. The missing sign-in shows up as an error,
    // while the status stays idle because no sync was started.
    void signedOutReportsAuthErrorAndWritesNothing()
    {
        const auto monitor = syncingMonitor(shortDelay);
        m_world->keys.press(3);
        QTRY_VERIFY(monitor->error());
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::authError);
        QCOMPARE(monitor->syncStatus(), SyncStatus::idle);
        QTest::qWait(100); // no request follows
        QCOMPARE(m_requests->requests(), QStringList());
        QCOMPARE(cloudDocuments(), QStringList());
    }

    void aFailedWriteIsReportedAndTheErrorOutlivesALaterSuccess()
    {
        const auto monitor = makeSignedInMonitor();
        m_emulator.useAsDefault(nullptr); // no credential: the rules refuse the write
        m_world->keys.press(2);
        // The refused write sets both the status and the error. Only the status recovers later.
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::failed);
        QVERIFY(monitor->error());
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
        QCOMPARE(
            monitor->error()->firestoreError()->kind(), FirestoreError::Kind::permissionDenied);
        QCOMPARE(cloud(monitor->currentRecord()), std::nullopt);

        // A key-down while the retry waits is counted and goes up with it.
        m_emulator.useAsDefault();
        m_world->keys.press();
        // Real time passes the debounce twice, but the world's clock stands still, so the retry is
        // not due and the status must stay failed.
        QTest::qWait(int(shortDelay.count()) * 2); // the debounced write waits for the retry
        QCOMPARE(monitor->syncStatus(), SyncStatus::failed);
        // The first retry is due five seconds after the failure. It carries the record as it is
        // then, so the two earlier key-downs and the later one arrive together as 3.
        m_world->clock.advance(5);
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::completed);
        // A success does not clear the error, so anyone who needs the present state has to look at
        // the status.
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
        QCOMPARE(cloud(monitor->currentRecord()), (CloudCounts { 3, hours({ { 14, 3 } }) }));
    }

    // The window is today and the 29 days before it, so the record 29 days back goes up and the
    // one 30 days back stays local.
    void signInMergesTheLastThirtyDaysInOneBatch()
    {
        const TypingRecord today = storedRecord(0, 5, hours({ { 9, 5 } }));
        const TypingRecord yesterday = storedRecord(1, 10, hours({ { 9, 7 }, { 10, 3 } }));
        const TypingRecord shortInCloud = storedRecord(2, 4, hours({ { 20, 4 } }));
        const TypingRecord lastOfThirty = storedRecord(29, 1, hours({ { 12, 1 } }));
        const TypingRecord tooOld = storedRecord(30, 8, hours({ { 12, 8 } }));
        // Cloud copies for two of the days, one of them from an older client
        // with only three hourly entries, and another device's record.
        putCloud(TypingRecord(u"x"_s, u"Studio"_s, yesterday.date(), 12,
            hours({ { 9, 2 }, { 11, 10 } }), yesterday.deviceInfo()));
        putCloud(TypingRecord(u"y"_s, u"Studio"_s, shortInCloud.date(), 9, hours({ { 1, 9 } }, 3),
            shortInCloud.deviceInfo()));
        const TypingRecord otherDevice(u"z"_s, u"Laptop"_s, yesterday.date(), 99,
            hours({ { 9, 99 } }), DeviceInfo { u"Laptop"_s, u"Laptop"_s, u"Debian 12"_s });
        putCloud(otherDevice);
        // Taken after all records are planted and before the monitor exists, as the reference for
        // the check that the merge leaves the store alone.
        const QVariantMap before = m_world->store.store().dictionaryRepresentation();

        const auto monitor = syncingMonitor(shortDelay);
        m_identity->report(alice);
        // One query and one commit for all four days, not one write per record.
        QTRY_COMPARE(m_requests->requests(), (QStringList { u"runQuery"_s, u"commit"_s }));

        QCOMPARE(cloud(today), (CloudCounts { 5, hours({ { 9, 5 } }) }));
        // The larger value wins field by field: daily max(10, 12) = 12, hour 9 max(7, 2) = 7, hour
        // 10 keeps 3 and hour 11 takes 10. The daily count is compared on its own and not summed
        // from the hours, which come to 20 here.
        QCOMPARE(
            cloud(yesterday), (CloudCounts { 12, hours({ { 9, 7 }, { 10, 3 }, { 11, 10 } }) }));
        // The short cloud list counts as zero beyond its three entries: hour 1 takes 9 from the
        // cloud, hour 20 keeps the local 4, and the daily count is max(4, 9) = 9.
        QCOMPARE(cloud(shortInCloud), (CloudCounts { 9, hours({ { 1, 9 }, { 20, 4 } }) }));
        QCOMPARE(cloud(lastOfThirty), (CloudCounts { 1, hours({ { 12, 1 } }) }));
        QCOMPARE(cloud(tooOld), std::nullopt);
        QCOMPARE(cloud(otherDevice), (CloudCounts { 99, hours({ { 9, 99 } }) }));
        // The four days inside the window and the other device's record, which the merge must
        // leave untouched.
        QCOMPARE(cloudDocuments().size(), 5);
        // Merged counts go to the cloud only.
        QCOMPARE(m_world->store.store().dictionaryRepresentation(), before);
        // The sign-in merge does not show in the sync status, which stays idle.
        QCOMPARE(monitor->syncStatus(), SyncStatus::idle);
        QVERIFY(!monitor->error());
    }

    void signInWithoutRecentRecordsOnlyQueries()
    {
        storedRecord(30, 8, hours({ { 12, 8 } }));
        const auto monitor = syncingMonitor(shortDelay);
        m_identity->report(alice);
        QTRY_COMPARE(m_requests->requests(), QStringList { u"runQuery"_s });
        // Gives an empty commit time to appear, as the query alone would satisfy the check above.
        QTest::qWait(200); // no commit follows
        QCOMPARE(m_requests->requests(), QStringList { u"runQuery"_s });
        QCOMPARE(cloudDocuments(), QStringList());
    }

    // The same account reported twice is not treated as a repeat: each report runs its own query
    // and commit.
    void everyReportOfAnAccountMergesAgain()
    {
        storedRecord(0, 5, hours({ { 9, 5 } }));
        const auto monitor = syncingMonitor(shortDelay);
        m_identity->report(alice);
        m_identity->report(alice);
        QTRY_COMPARE(m_requests->count(u"commit"_s), 2);
        QCOMPARE(m_requests->count(u"runQuery"_s), 2);
        // After the sign-out a key-down must end in an auth error and not go to the account used
        // before.
        m_identity->report(std::nullopt);
        m_world->keys.press();
        QTRY_VERIFY(monitor->error());
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::authError);
    }

    // Without the cloud's counts there is nothing to merge with, and an upload of the local 5
    // could replace a larger count there. The error is set, no commit follows and the status stays
    // idle.
    void aFailedQueryAtSignInUploadsNothing()
    {
        storedRecord(0, 5, hours({ { 9, 5 } }));
        m_emulator.useAsDefault(nullptr);
        const auto monitor = syncingMonitor(shortDelay);
        m_identity->report(alice);
        QTRY_VERIFY(monitor->error());
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
        QCOMPARE(
            monitor->error()->firestoreError()->kind(), FirestoreError::Kind::permissionDenied);
        QCOMPARE(m_requests->requests(), QStringList { u"runQuery"_s });
        QCOMPARE(monitor->syncStatus(), SyncStatus::idle);
    }

    void releaseWritesTheRecordWithoutTheMonitor()
    {
        auto monitor = makeSignedInMonitor();
        m_world->keys.press(4);
        // A copy, since the monitor is gone when the cloud is checked.
        const TypingRecord record = monitor->currentRecord();
        monitor.reset();
        // The monitor is released before its debounced write has run, and the four key-downs still
        // go up in a single commit.
        QTRY_COMPARE(m_requests->requests(), QStringList { u"commit"_s });
        QCOMPARE(cloud(record), (CloudCounts { 4, hours({ { 14, 4 } }) }));
    }

    // The label and the menu each hold a monitor: one merge, one write per
    // burst and one final write serve both.
    void twoViewsWriteOnceForBoth()
    {
        // Signed in before either monitor exists, and still only one query is expected for the
        // two.
        m_identity->report(alice);
        auto label = syncingMonitor(shortDelay);
        auto menu = syncingMonitor(shortDelay);
        QTRY_COMPARE(m_requests->requests(), QStringList { u"runQuery"_s });
        label->syncDebouncer().setDelay(std::chrono::seconds(1));
        m_world->keys.press(5);
        QTRY_COMPARE(m_requests->requests(), (QStringList { u"runQuery"_s, u"commit"_s }));
        QTest::qWait(1500); // no second write follows
        QCOMPARE(m_requests->requests(), (QStringList { u"runQuery"_s, u"commit"_s }));

        m_requests->clear();
        // Leaves one unwritten key-down, so that the releases below have something to write.
        m_world->keys.press();
        const TypingRecord record = menu->currentRecord();
        label.reset();
        QTest::qWait(300); // the label's release writes nothing
        QCOMPARE(m_requests->requests(), QStringList());
        menu.reset();
        // The last handle ends the session and sends the final write: the 5 already in the cloud
        // and 1 more make 6.
        QTRY_COMPARE(m_requests->requests(), QStringList { u"commit"_s });
        QTest::qWait(300); // and only once
        QCOMPARE(m_requests->requests(), QStringList { u"commit"_s });
        QCOMPARE(cloud(record), (CloudCounts { 6, hours({ { 14, 6 } }) }));
    }

    void theLastWriteIsAwaitedAtExitForABoundedTime_data()
    {
        QTest::addColumn<bool>("serverAnswers");
        QTest::newRow("the write completes") << true;
        QTest::newRow("the server hangs") << false;
    }

    void theLastWriteIsAwaitedAtExitForABoundedTime()
    {
        QFETCH(bool, serverAnswers);
        FakeHttpServer hanging;
        hanging.hang();
        std::unique_ptr<DocumentStore> hangingStore;
        std::optional<ReplacedDefault<DocumentStore>> swapped;
        if (!serverAnswers) {
            // Installed before the monitor is made, because its service takes the default store at
            // that point. The swap is declared after the store, so the default is restored before
            // the store is destroyed.
            hangingStore = FirestoreEmulator::storeAt(hanging.hostAndPort(), u"record-sync"_s);
            swapped.emplace(DocumentStore::processDefault(), *hangingStore);
        }
        m_identity->report(alice);
        auto monitor = syncingMonitor(shortDelay);
        // Waits for the account only and not for the merge, which would never end while the server
        // hangs.
        QTRY_VERIFY(monitor->recordSync().account());
        m_world->keys.press(4);
        const TypingRecord record = monitor->currentRecord();
        monitor.reset();
        // Checked with no event loop in between: releasing the monitor registers the write at
        // once, so an exit that follows directly can wait for it.
        QCOMPARE(FinalWrites::inFlight(), 1);

        QElapsedTimer waited;
        waited.start();
        // True when the writes ended in time and false when the two seconds ran out, which is why
        // the result equals serverAnswers.
        QCOMPARE(FinalWrites::waitForAll(std::chrono::seconds(2)), serverAnswers);
        if (serverAnswers) {
            QVERIFY(waited.elapsed() < 2000);
            QCOMPARE(cloud(record), (CloudCounts { 4, hours({ { 14, 4 } }) }));
        } else {
            // The lower bound shows that the full time was used, with 50 ms of slack for timers,
            // and the upper one that the wait is bounded.
            QVERIFY2(waited.elapsed() >= 1950 && waited.elapsed() < 3000,
                qPrintable(QString::number(waited.elapsed())));
            QVERIFY(!hanging.requests().isEmpty());
        }
    }

    void aComputerNameWithASlashStaysOneDocument()
    {
        // Set before the monitor is made, so that its record is built with this name.
        m_world->host.set(u"Kitchen/Mac"_s);
        const auto monitor = makeSignedInMonitor();
        m_world->keys.press(2);
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::completed);
        // A plain slash would split the document path into a further level. Only the path is
        // escaped, and the deviceId field keeps the name as it is.
        QCOMPARE(cloudDocuments(),
            QStringList { u"users/alice/typing_records/Kitchen%2FMac_2024-05-01"_s });
        const FieldMap fields = *m_emulator.fields(cloudDocuments().constFirst());
        QCOMPARE(*fields.value(u"deviceId"_s).toString(), u"Kitchen/Mac"_s);
        QCOMPARE(*fields.value(u"dailyCount"_s).toInteger(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRecordSync)
#include "test_record_sync.moc"
