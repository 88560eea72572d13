// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepSource.h"
#include "platform/linux/ScreenLockSource.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"

#include <QDBusConnection>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestNotificationCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postReachesObserversOfThatNameInOrder()
    {
        NotificationCenter center;
        QObject context;
        QStringList seen;
        center.addObserver(u"a"_s, &context, [&] { seen << u"a1"_s; });
        center.addObserver(u"b"_s, &context, [&] { seen << u"b"_s; });
        center.addObserver(u"a"_s, &context, [&] { seen << u"a2"_s; });
        center.post(u"a"_s);
        QCOMPARE(seen, (QStringList { u"a1"_s, u"a2"_s }));
        center.post(u"c"_s);
        center.post(u"b"_s);
        QCOMPARE(seen, (QStringList { u"a1"_s, u"a2"_s, u"b"_s }));
    }

    void tokensAreRemovedOnlyFromTheirCenter()
    {
        NotificationCenter first, second;
        QObject context;
        int firstCalls = 0, secondCalls = 0;
        const auto firstToken = first.addObserver(u"n"_s, &context, [&] { ++firstCalls; });
        const auto secondToken = second.addObserver(u"n"_s, &context, [&] { ++secondCalls; });
        QVERIFY(firstToken != secondToken);
        // Every token handed to both centers, as the monitor does at teardown.
        second.removeObserver(firstToken);
        first.post(u"n"_s);
        second.post(u"n"_s);
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 1);
        first.removeObserver(firstToken);
        first.removeObserver(secondToken);
        first.post(u"n"_s);
        second.post(u"n"_s);
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 2);
    }

    void removedOrGoneObserversAreNotCalled()
    {
        NotificationCenter center;
        QObject context;
        auto goneContext = std::make_unique<QObject>();
        int removedCalls = 0, goneCalls = 0;
        NotificationCenter::Token removed = 0;
        center.addObserver(u"n"_s, &context, [&] { center.removeObserver(removed); });
        removed = center.addObserver(u"n"_s, &context, [&] { ++removedCalls; });
        center.addObserver(u"n"_s, goneContext.get(), [&] { ++goneCalls; });
        goneContext.reset();
        center.post(u"n"_s);
        center.post(u"n"_s);
        QCOMPARE(removedCalls, 0);
        QCOMPARE(goneCalls, 0);
    }

    void postFromAnotherThreadIsDeliveredInTheCentersThread()
    {
        NotificationCenter center;
        QObject context;
        QThread* deliveredIn = nullptr;
        center.addObserver(u"n"_s, &context, [&] { deliveredIn = QThread::currentThread(); });
        std::unique_ptr<QThread> poster(QThread::create([&] { center.post(u"n"_s); }));
        poster->start();
        QVERIFY(poster->wait(5000));
        QTRY_COMPARE(deliveredIn, QThread::currentThread());
    }

    void noBusMeansNoNotificationsAndNoError()
    {
        const QDBusConnection dead
            = QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"dead"_s);
        QVERIFY(!dead.isConnected());
        NotificationCenter center;
        QObject context;
        int posts = 0;
        for (const auto name :
            { NotificationName::workspaceWillSleep, NotificationName::workspaceDidWake,
                NotificationName::screenIsLocked, NotificationName::screenIsUnlocked })
            center.addObserver(name, &context, [&] { ++posts; });
        LogindSleepSource sleep(dead, &center);
        ScreenLockSource lock(dead, dead, &center);
        QTest::qWait(100);
        QCOMPARE(posts, 0);
        QVERIFY(lock.sessionPath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "test_notification_center.moc"
