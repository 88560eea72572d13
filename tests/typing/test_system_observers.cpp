// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncTestSupport.h"
#include "base/Calendar.h"
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "platform/notifications/NotificationNames.h"
#include "support/FakeIdentityClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/RequestCounter.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace SyncTest;

namespace {

// On the dates used New York is 4 hours behind UTC and Tokyo 9 ahead, so the local day and the UTC
// date can change at different moments.
const QTimeZone utc("UTC");
const QTimeZone newYork("America/New_York");
const QTimeZone tokyo("Asia/Tokyo");

// One system notification at a wall-clock time, and the immediate writes
// it must cause.
struct Step {
    // Local time without an offset; it is read in the zone of the data row.
    const char* at;
    NotificationName notification;
    // The most commits the step may cause. Any value above 0 also demands at least one, and 0
    // demands none.
    int writes;
};

constexpr auto willSleep = NotificationName::workspaceWillSleep;
constexpr auto didWake = NotificationName::workspaceDidWake;
constexpr auto locked = NotificationName::screenIsLocked;
constexpr auto unlocked = NotificationName::screenIsUnlocked;

// Sleep and lock both suspend counting; wake and unlock both resume it. The test picks its checks
// by this.
bool isSuspend(NotificationName notification)
{
    return notification == willSleep || notification == locked;
}

} // namespace

// A data column needs a type known to Qt's meta-type system, and the macro has to stand outside
// any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(QList<Step>)

class TestSystemObservers final : public QObject {
    Q_OBJECT

private:
    // One emulator and one request counter serve the whole class, while the world and the identity
    // are rebuilt for each test. Leftovers are therefore cleared in init, and late writes are
    // waited for in cleanup.
    FirestoreEmulator m_emulator { u"system-observers"_s };
    std::optional<RequestCounter> m_requests;
    std::optional<MonitorStandIns> m_world;
    std::optional<FakeIdentityClient> m_identity;

    // Zone and clock are set before the monitor is built, since it takes its starting record and
    // lastActiveDate from them. On return the sign-in merge has sent its query and the counter is
    // at zero, so tests count commits from here.
    std::unique_ptr<KeyboardMonitor> makeMonitor(const QTimeZone& zone, const char* start)
    {
        m_world->useZone(zone);
        m_world->clock.set(at(start, zone));
        auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
        // Only the immediate writes of suspend and resume are looked at here.
        monitor->syncDebouncer().setDelay(std::chrono::hours(1));
        if (!QTest::qWaitFor([&] { return m_requests->count(u"runQuery"_s) == 1; }))
            qWarning() << "the sign-in merge did not query:" << m_requests->requests();
        m_requests->clear();
        return monitor;
    }

    void post(NotificationName notification)
    {
        // Sleep and wake are posted to the workspace centre, lock and unlock to the distributed
        // one; the monitor has to observe both.
        NotificationCenter& center = notification == willSleep || notification == didWake
            ? m_world->centers.workspace
            : m_world->centers.distributed;
        center.post(notification);
    }

    std::optional<TypingRecord> stored(const TypingRecord& record)
    {
        // Opens its own reader on the store's file, so the result is what was written to the
        // database and not what the monitor holds in memory. A missing key gives nullopt.
        SqliteUserDefaults reader(m_world->store.filePath());
        const auto data = reader.dataForKey(KeyboardMonitor::storageKey(record));
        return data ? TypingRecord::fromJson(*data) : std::nullopt;
    }

    std::optional<CloudCounts> cloud(const TypingRecord& record)
    {
        return cloudCounts(m_emulator, record.deviceId(), record.dateKey());
    }

    // Lets any write that is still on its way arrive.
    void settle() { QTest::qWait(300); }

private Q_SLOTS:
    void initTestCase()
    {
        // The default store must be the emulator's before the counter is attached to the current
        // one, or the counter would watch another store.
        m_emulator.useAsDefault();
        m_requests.emplace(&DocumentStore::current());
    }

    void init()
    {
        m_emulator.reset();
        m_requests->clear();
        // The current time is a placeholder here; makeMonitor sets the clock to the test's own
        // start.
        m_world.emplace(QDateTime::currentDateTimeUtc(), u"Studio"_s);
        m_identity.emplace(alice);
    }

    void cleanup()
    {
        // Lets late writes land while this test's world still exists, so that they are not counted
        // in the next test.
        settle();
        m_identity.reset();
        m_world.reset();
    }

    void suspendAndResume_data()
    {
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<bool>("newDay");

        // Crossing midnight makes the resume write twice: the day that ended and the new day's
        // record.
        QTest::newRow("lock 23:50, unlock 00:05")
            << utc << u"2024-05-01T23:40:00"_s
            << QList<Step> { { "2024-05-01T23:50:00", locked, 1 },
                   { "2024-05-02T00:05:00", unlocked, 2 } }
            << true;
        // The date stays but the hour goes from 9 to 10, and that alone calls for one write at the
        // unlock.
        QTest::newRow("lock 09:55, unlock 10:05")
            << newYork << u"2024-05-01T09:30:00"_s
            << QList<Step> { { "2024-05-01T09:55:00", locked, 1 },
                   { "2024-05-01T10:05:00", unlocked, 1 } }
            << false;
        // Suspended and resumed within hour 10, so the unlock has nothing to write.
        QTest::newRow("lock 10:15, unlock 10:40")
            << newYork << u"2024-05-01T10:00:00"_s
            << QList<Step> { { "2024-05-01T10:15:00", locked, 1 },
                   { "2024-05-01T10:40:00", unlocked, 0 } }
            << false;
        QTest::newRow("sleep 23:40, wake 07:15")
            << newYork << u"2024-05-01T09:00:00"_s
            << QList<Step> { { "2024-05-01T23:40:00", willSleep, 1 },
                   { "2024-05-02T07:15:00", didWake, 2 } }
            << true;
        // A second suspend writes again although counting has already stopped; both resumes fall
        // in the same hour as the suspends and write nothing.
        QTest::newRow("lock, then sleep")
            << newYork << u"2024-05-01T10:00:00"_s
            << QList<Step> { { "2024-05-01T10:15:00", locked, 1 },
                   { "2024-05-01T10:16:00", willSleep, 1 }, { "2024-05-01T10:30:00", didWake, 0 },
                   { "2024-05-01T10:31:00", unlocked, 0 } }
            << false;
        // The unlock a minute after the wake may write twice again, because a resume leaves
        // lastActiveDate at the last suspend, 23:41 the day before.
        QTest::newRow("sleep and lock, wake and unlock on a new day")
            << newYork << u"2024-05-01T09:00:00"_s
            << QList<Step> { { "2024-05-01T23:40:00", willSleep, 1 },
                   { "2024-05-01T23:41:00", locked, 1 }, { "2024-05-02T07:15:00", didWake, 2 },
                   { "2024-05-02T07:16:00", unlocked, 2 } }
            << true;
        // With no suspend the time of construction, 10:00, is what the unlock at 11:05 is compared
        // with, so the changed hour gives one write.
        QTest::newRow("unlock without a suspend since construction")
            << newYork << u"2024-05-01T10:00:00"_s
            << QList<Step> { { "2024-05-01T11:05:00", unlocked, 1 } } << false;
    }

    void suspendAndResume()
    {
        QFETCH(QTimeZone, zone);
        QFETCH(QString, start);
        QFETCH(QList<Step>, steps);
        QFETCH(bool, newDay);

        const auto monitor = makeMonitor(zone, start.toLatin1().constData());
        m_world->keys.press(5);
        const TypingRecord before = monitor->currentRecord();
        const QDateTime constructed = monitor->lastActiveDate();
        // Records due at the same moment (the old day's and the new day's at
        // a resume) may go up in one commit: a step's writes are at least one
        // commit and at most one each.
        int fewest = 0;
        int most = 0;
        for (const Step& step : std::as_const(steps)) {
            m_world->clock.set(at(step.at, zone));
            post(step.notification);
            // In the row with sleep, lock, wake and unlock on a new day, the writes 1, 1, 2 and 2
            // bring fewest to 4 and most to 6.
            fewest += qMin(step.writes, 1);
            most += step.writes;
            QTRY_VERIFY(m_requests->count(u"commit"_s) >= fewest);
            if (isSuspend(step.notification)) {
                QVERIFY(!monitor->isMonitoring());
                // Each suspend moves lastActiveDate to its own time, even when the monitor was
                // already suspended.
                QCOMPARE(monitor->lastActiveDate(), m_world->clock.now());
                const TypingRecord asleep = monitor->currentRecord();
                m_world->keys.press(2); // not counted while suspended
                QCOMPARE(monitor->currentRecord(), asleep);
            } else {
                QVERIFY(monitor->isMonitoring());
                QVERIFY(monitor->lastActiveDate() != m_world->clock.now() || steps.size() == 1);
            }
        }
        // A surplus commit may still be on its way; without this wait the upper bound could be
        // checked too early.
        settle();
        QVERIFY(m_requests->count(u"commit"_s) >= fewest);
        QVERIFY(m_requests->count(u"commit"_s) <= most);
        // The single-step row has no suspend, so lastActiveDate must still be the value from
        // construction.
        if (steps.size() == 1)
            QCOMPARE(monitor->lastActiveDate(), constructed);

        const TypingRecord after = monitor->currentRecord();
        QCOMPARE(stored(before)->dailyCount(), 5);
        QCOMPARE(cloud(before)->daily, 5);
        if (newDay) {
            QVERIFY(after.dateKey() != before.dateKey());
            QCOMPARE(after.dailyCount(), 0);
            // The new day's record is stored and uploaded with a count of 0 at the resume, before
            // any key-down.
            QCOMPARE(stored(after), std::optional(after));
            QCOMPARE(cloud(after), (CloudCounts { 0, hours({}) }));
        } else {
            QCOMPARE(after, before);
        }
        // Counting goes on into the record current after the resume.
        m_world->keys.press();
        // The key-down is in the local store at once, although the debounced upload is an hour
        // away.
        QCOMPARE(stored(after)->dailyCount(), after.dailyCount() + 1);
    }

    void aNewDayUnderTheStoredKeyKeepsItsCloudCopy()
    {
        // 10:00 in Tokyo is 01:00 UTC, and 07:00 the next morning is still
        // the same UTC date: the new day's record has the stored key.
        const auto monitor = makeMonitor(tokyo, "2024-05-01T10:00:00");
        m_world->keys.press(6);
        const TypingRecord before = monitor->currentRecord();
        // 23:00 in Tokyo is 14:00 UTC on 1 May; the unlock at 07:00 the next morning is 22:00 UTC,
        // still 1 May.
        m_world->clock.set(at("2024-05-01T23:00:00", tokyo));
        post(locked);
        QTRY_COMPARE(m_requests->count(u"commit"_s), 1);
        m_world->clock.set(at("2024-05-02T07:00:00", tokyo));
        post(unlocked);
        QTRY_COMPARE(m_requests->count(u"commit"_s), 3);
        settle();
        // The fresh record starts at 0 under the same document name, so writing it as it stands
        // would wipe the 6 key-downs of hour 10.
        QCOMPARE(cloud(before), (CloudCounts { 6, hours({ { 10, 6 } }) }));

        m_world->keys.press();
        m_world->clock.set(at("2024-05-02T07:05:00", tokyo));
        post(locked);
        QTRY_COMPARE(m_requests->count(u"commit"_s), 4);
        // The later key-down is added to the cloud copy: 6 + 1 = 7, with 1 in hour 7 beside the 6
        // in hour 10.
        QTRY_COMPARE(cloud(before), (CloudCounts { 7, hours({ { 7, 1 }, { 10, 6 } }) }));
        QCOMPARE(m_emulator.documentPaths(u"users/alice/typing_records"_s).size(), 1);
    }

    void releaseRemovesTheObservers()
    {
        auto monitor = makeMonitor(newYork, "2024-05-01T10:00:00");
        // A QPointer turns null when its object is destroyed, which shows at the end that nothing
        // kept the monitor alive.
        QPointer<KeyboardMonitor> watch = monitor.get();
        monitor.reset();
        // The write begun by the teardown must arrive before the counter is cleared; after that,
        // any request can come only from an observer left behind.
        settle();
        m_requests->clear();
        for (const auto notification : { willSleep, didWake, locked, unlocked })
            post(notification);
        settle();
        QCOMPARE(m_requests->requests(), QStringList());
        QVERIFY(!watch);
    }
};

QTEST_GUILESS_MAIN(TestSystemObservers)
#include "test_system_observers.moc"
