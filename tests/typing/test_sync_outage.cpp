// SPDX-License-Identifier: GPL-3.0-or-later
// The record sync while its Firestore emulator goes away in the middle of a
// write and comes back: the statuses a view sees, every key-down kept in the
// local store meanwhile, and the next write after the return carrying the
// whole day. The test runs an emulator of its own so it can stop it.
#include "SyncTestSupport.h"
#include "cloud/firestore/DocumentStore.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/TestEnvironment.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordSync.h"
#include "typing/RetrySchedule.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace SyncTest;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestSyncOutage final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_fixture;
    quint16 m_port = freePort();

    bool runEmulatorScript(const QString& action)
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TALLYRA_EMULATOR_PORT"_s, QString::number(m_port));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(TestEnvironment::sourcePath(u"tests/fixtures/emulator.sh"_s),
            { action, u"firestore"_s, m_fixture.path() });
        return script.waitForFinished(120000) && script.exitCode() == 0;
    }

    // Signals the emulator's whole process group; whether it was signalled.
    [[nodiscard]] bool signalEmulator(int signal)
    {
        QFile pidFile(m_fixture.filePath(u"firestore.pid"_s));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t group = pid_t(pidFile.readAll().trimmed().toInt());
        return group > 1 && ::kill(-group, signal) == 0;
    }

    qint64 storedCount(const MonitorStandIns& world, const TypingRecord& record)
    {
        const auto data = SqliteUserDefaults(world.store.filePath())
                              .dataForKey(KeyboardMonitor::storageKey(record));
        return data ? TypingRecord::fromJson(*data)->dailyCount() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runEmulatorScript(u"start"_s));
        qputenv("FIRESTORE_EMULATOR_HOST", "127.0.0.1:" + QByteArray::number(m_port));
    }

    void cleanupTestCase()
    {
        const bool resumed = signalEmulator(SIGCONT);
        runEmulatorScript(u"stop"_s);
        QVERIFY(resumed);
    }

    void aWriteCutOffByTheServerIsMadeGoodWhenItIsBack()
    {
        const FirestoreEmulator emulator(u"sync-outage"_s);
        emulator.useAsDefault();
        MonitorStandIns world(QDateTime::currentDateTimeUtc(), u"Studio"_s);
        const FakeIdentityClient identity(alice);
        const auto monitor = syncingMonitor(std::chrono::milliseconds(300));
        QList<SyncStatus> seen;
        connect(monitor.get(), &KeyboardMonitor::syncStatusChanged, this,
            [&] { seen.append(monitor->syncStatus()); });
        const auto cloud = [&] {
            return cloudCounts(emulator, u"Studio"_s, monitor->currentRecord().dateKey());
        };

        // The first write waits for the sign-in merge, which a fresh emulator
        // can take a while to answer.
        world.keys.press(3);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::completed, 30000);
        QCOMPARE(cloud()->daily, 3);

        // The server stops answering while a write is on its way, then dies.
        QVERIFY(signalEmulator(SIGSTOP));
        world.keys.press(2);
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::syncing);
        QTest::qWait(500);
        QCOMPARE(monitor->syncStatus(), SyncStatus::syncing);
        QVERIFY(signalEmulator(SIGKILL));
        QTRY_COMPARE(monitor->syncStatus(), SyncStatus::failed);
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
        QCOMPARE(storedCount(world, monitor->currentRecord()), 5);

        // While it is away counting goes on locally; key-downs wait for the
        // retry, which fails too.
        world.keys.press();
        QTest::qWait(600);
        QCOMPARE(seen.count(SyncStatus::failed), 1);
        world.clock.advance(5);
        QTRY_COMPARE(seen.count(SyncStatus::failed), 2);
        QCOMPARE(storedCount(world, monitor->currentRecord()), 6);

        // Back: the next retry brings the cloud up to date with no key-down.
        QVERIFY(runEmulatorScript(u"start"_s));
        world.clock.advance(10);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::completed, 30000);
        QCOMPARE(cloud()->daily, 6);
        world.keys.press();
        QTRY_COMPARE(cloud()->daily, 7);
        QCOMPARE(storedCount(world, monitor->currentRecord()), 7);
        QCOMPARE(seen,
            (QList<SyncStatus> { SyncStatus::syncing, SyncStatus::completed, SyncStatus::syncing,
                SyncStatus::failed, SyncStatus::syncing, SyncStatus::failed, SyncStatus::syncing,
                SyncStatus::completed, SyncStatus::syncing, SyncStatus::completed }));
        // The error of the outage stays until another one replaces it.
        QCOMPARE(monitor->error()->kind(), MonitorError::Kind::syncFailed);
    }

    void aServerThatStopsAnsweringIsCaughtUpWhenItResumes()
    {
        const FirestoreEmulator emulator(u"sync-pause"_s);
        emulator.useAsDefault();
        DocumentStore::current().setTimeout(std::chrono::milliseconds(1000));
        const auto restore = qScopeGuard(
            [] { DocumentStore::current().setTimeout(std::chrono::milliseconds(30000)); });
        MonitorStandIns world(QDateTime::currentDateTimeUtc(), u"Studio"_s);
        const FakeIdentityClient identity(alice);
        const auto monitor = syncingMonitor(std::chrono::milliseconds(300));
        const auto cloud = [&] {
            return cloudCounts(emulator, u"Studio"_s, monitor->currentRecord().dateKey());
        };
        world.keys.press(2);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::completed, 30000);

        // Stopped: the write on its way times out and the retry is armed.
        QVERIFY(signalEmulator(SIGSTOP));
        world.keys.press(3);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::failed, 10000);
        QCOMPARE(monitor->recordSync().syncState().failure, SyncState::Failure::noConnection);
        QVERIFY(monitor->recordSync().retrySchedule().isWaiting());

        // Resumed: the retry catches up with no key-down.
        QVERIFY(signalEmulator(SIGCONT));
        world.clock.advance(5);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->syncStatus(), SyncStatus::completed, 30000);
        QCOMPARE(cloud()->daily, 5);
        QCOMPARE(monitor->recordSync().syncState().phase, SyncState::Phase::synced);
    }
};

QTEST_GUILESS_MAIN(TestSyncOutage)
#include "test_sync_outage.moc"
