// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra started while its store cannot be opened (a file stands
// where its folder goes): the user is told once, with the store's path,
// through the desktop notification server; what is typed meanwhile is
// written when the store can be opened, here at the last try before exit.
#include "platform/linux/SqliteUserDefaults.h"
#include "support/DefaultsRead.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"
#include "typing/DeviceInfo.h"
#include "typing/RecordStore.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestUnsavedCounts final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theUserIsToldOnceAndNothingIsLost()
    {
        const QString store = SqliteUserDefaults::standardPath();
        const QString folder = QFileInfo(store).absolutePath();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        FakeNotificationServer server;
        QProcess tallyra;
        tallyra.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tallyra.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), {});
        QVERIFY(tallyra.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(server.notices.size(), 1, 20000);
        QCOMPARE(server.notices[0].summary, u"Tallyra is not saving your counts"_s);
        QVERIFY2(server.notices[0].body.contains(store), qPrintable(server.notices[0].body));

        xdotool(u"xdotool type --delay 20 abc"_s);
        QTest::qWait(500); // the key-downs reach Tallyra, which cannot save them yet
        QVERIFY(QFile::remove(folder));
        ::kill(pid_t(tallyra.processId()), SIGTERM);
        QVERIFY(tallyra.waitForFinished(20000));
        QCOMPARE(tallyra.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tallyra.exitCode(), 0);
        QCOMPARE(server.notices.size(), 1);

        const QString key = RecordStore::storageKey(
            DeviceInfo::current().id, TypingRecord::dateKey(QDateTime::currentDateTimeUtc()));
        const std::optional<QByteArray> json = defaultsRead(key);
        QVERIFY(json);
        QCOMPARE(TypingRecord::fromJson(*json)->dailyCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestUnsavedCounts)
#include "test_unsaved_counts.moc"
