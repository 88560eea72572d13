// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor holds logind's sleep delay lock while awake and lets go of it
// at sleep only once the write the sleep started has ended. logind is a fake
// on a private system bus; the writes go to the Firestore emulator.
#include "SyncTestSupport.h"
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/notifications/NotificationNames.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeLogind.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "typing/Debouncer.h"
#include "typing/FinalWrites.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace SyncTest;

class TestSleepDelay final : public QObject {
    Q_OBJECT

private:
    FirestoreEmulator m_emulator { u"sleep-delay"_s };
    std::optional<MonitorStandIns> m_world;
    std::optional<FakeIdentityClient> m_identity;
    std::optional<FakeLogind> m_logind;
    std::unique_ptr<DocumentStore> m_unreachable;
    std::optional<ReplacedDefault<DocumentStore>> m_installedStore;

    std::unique_ptr<KeyboardMonitor> makeMonitor()
    {
        auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
        monitor->syncDebouncer().setDelay(std::chrono::hours(1));
        return monitor;
    }

private Q_SLOTS:
    void init()
    {
        m_emulator.useAsDefault();
        m_emulator.reset();
        m_world.emplace(QDateTime::currentDateTimeUtc(), u"Studio"_s);
        m_logind.emplace(QMap<QString, QString>(), QString());
    }

    void cleanup()
    {
        // The teardown's write must not land in the next test's documents.
        QVERIFY(FinalWrites::waitForAll(std::chrono::seconds(5)));
        m_identity.reset();
        m_world.reset();
        m_logind.reset();
        m_installedStore.reset();
        m_unreachable.reset();
    }

    void sleepWaitsForTheWrite_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("views");
        QTest::newRow("write completes") << true << true << 1;
        QTest::newRow("write fails") << true << false << 1;
        QTest::newRow("signed out, nothing to write") << false << true << 1;
        QTest::newRow("two views, one lock") << true << true << 2;
    }

    void sleepWaitsForTheWrite()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, reachable);
        QFETCH(int, views);
        // Each service takes the default store when it is made.
        if (!reachable) {
            m_unreachable = FirestoreEmulator::storeAt(u"127.0.0.1:1"_s, u"sleep-delay"_s);
            m_installedStore.emplace(DocumentStore::processDefault(), *m_unreachable);
        }
        m_identity.emplace(signedIn ? std::optional(alice) : std::nullopt);
        auto monitor = makeMonitor();
        auto menu = views == 2 ? makeMonitor() : nullptr;
        QTRY_COMPARE(m_logind->heldInhibitors(), 1);
        QCOMPARE(m_logind->calls(), QStringList { u"Inhibit sleep delay"_s });
        if (signedIn) { // the sign-in merge ends, one way or the other
            QTRY_VERIFY(monitor->recordSync().syncState().phase == SyncState::Phase::synced
                || monitor->recordSync().syncState().phase == SyncState::Phase::waiting);
        }
        m_world->keys.press(3);

        m_world->centers.workspace.post(NotificationName::workspaceWillSleep);
        if (signedIn)
            QCOMPARE(m_logind->heldInhibitors(), 1);
        QTRY_COMPARE(m_logind->heldInhibitors(), 0);
        // Released only after the write ended, whichever way it ended.
        const std::optional<CloudCounts> cloud
            = cloudCounts(m_emulator, u"Studio"_s, monitor->currentRecord().dateKey());
        if (signedIn && reachable) {
            QCOMPARE(monitor->syncStatus(), SyncStatus::completed);
            QCOMPARE(cloud->daily, 3);
        } else {
            QCOMPARE(cloud, std::nullopt);
            QCOMPARE(monitor->syncStatus(), signedIn ? SyncStatus::failed : SyncStatus::idle);
        }

        m_world->centers.workspace.post(NotificationName::workspaceDidWake);
        QTRY_COMPARE(m_logind->heldInhibitors(), 1);
        monitor.reset();
        menu.reset();
        // The new lock may still be on its way in logind's reply, which is let go
        // once it arrives for a view that is gone.
        QTRY_COMPARE(m_logind->heldInhibitors(), 0);
    }

    void aLockAloneKeepsTheDelayAndReleaseLetsGo()
    {
        m_identity.emplace(alice);
        auto monitor = makeMonitor();
        QTRY_COMPARE(m_logind->heldInhibitors(), 1);
        m_world->centers.distributed.post(NotificationName::screenIsLocked);
        QTest::qWait(300); // the delay is not let go
        QCOMPARE(m_logind->heldInhibitors(), 1);
        monitor.reset();
        QCOMPARE(m_logind->heldInhibitors(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSleepDelay)
#include "test_sleep_delay.moc"
