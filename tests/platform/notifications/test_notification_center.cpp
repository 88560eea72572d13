// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepSource.h"
#include "platform/linux/ScreenLockSource.h"
#include "platform/notifications/NotificationCenter.h"

#include <QDBusConnection>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks how NotificationCenter hands a posted name to observers connected to the matching signal.
// Each test builds its own centers and a context object, connects lambdas that record what ran,
// posts, and compares the record. The cases cover delivery order, separate centers, removed
// observers, posts from another thread, and platform sources attached to a bus that was never
// reached.
class TestNotificationCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postEmitsTheSignalOfThatNameToObserversInOrder()
    {
        NotificationCenter center;
        QObject context;
        QStringList seen;
        connect(&center, &NotificationCenter::screenIsLocked, &context, [&] { seen << u"a1"_s; });
        connect(&center, &NotificationCenter::workspaceDidWake, &context, [&] { seen << u"b"_s; });
        connect(&center, &NotificationCenter::screenIsLocked, &context, [&] { seen << u"a2"_s; });
        center.post(NotificationName::screenIsLocked);
        QCOMPARE(seen, (QStringList { u"a1"_s, u"a2"_s }));
        // Nobody observes screenIsUnlocked here, so this post must leave the list alone; the next
        // comparison finds just the "b" from the wake post added.
        center.post(NotificationName::screenIsUnlocked);
        center.post(NotificationName::workspaceDidWake);
        QCOMPARE(seen, (QStringList { u"a1"_s, u"a2"_s, u"b"_s }));
    }

    void eachCenterDeliversOnlyItsOwnPosts()
    {
        NotificationCenter first, second;
        QObject context;
        int firstCalls = 0, secondCalls = 0;
        const auto firstObserver = connect(
            &first, &NotificationCenter::workspaceDidWake, &context, [&] { ++firstCalls; });
        connect(&second, &NotificationCenter::workspaceDidWake, &context, [&] { ++secondCalls; });
        first.post(NotificationName::workspaceDidWake);
        second.post(NotificationName::workspaceDidWake);
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 1);
        // disconnect returns true when the connection still existed. The second round of posts
        // then leaves the first count at 1 and takes the second to 2.
        QVERIFY(disconnect(firstObserver));
        first.post(NotificationName::workspaceDidWake);
        second.post(NotificationName::workspaceDidWake);
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 2);
    }

    void disconnectedOrGoneObserversAreNotCalled()
    {
        NotificationCenter center;
        QObject context;
        auto goneContext = std::make_unique<QObject>();
        int removedCalls = 0, goneCalls = 0;
        // Declared ahead of the first observer, whose lambda captures it by reference and reads it
        // during the post, after the assignment below has filled it in.
        QMetaObject::Connection removed;
        // Connected first, so it runs first and removes the next observer while the same post is
        // still being delivered. On the second post the connection is already gone and disconnect
        // merely returns false.
        connect(
            &center, &NotificationCenter::screenIsUnlocked, &context, [&] { disconnect(removed); });
        removed = connect(
            &center, &NotificationCenter::screenIsUnlocked, &context, [&] { ++removedCalls; });
        connect(&center, &NotificationCenter::screenIsUnlocked, goneContext.get(),
            [&] { ++goneCalls; });
        // Destroying the context object breaks the connection bound to it, so its lambda must not
        // run.
        goneContext.reset();
        center.post(NotificationName::screenIsUnlocked);
        center.post(NotificationName::screenIsUnlocked);
        QCOMPARE(removedCalls, 0);
        QCOMPARE(goneCalls, 0);
    }

    void postFromAnotherThreadIsDeliveredInTheCentersThread()
    {
        NotificationCenter center;
        QObject context;
        QThread* deliveredIn = nullptr;
        connect(&center, &NotificationCenter::workspaceWillSleep, &context,
            [&] { deliveredIn = QThread::currentThread(); });
        std::unique_ptr<QThread> poster(
            QThread::create([&] { center.post(NotificationName::workspaceWillSleep); }));
        poster->start();
        // Blocks without running this thread's event loop. A delivery queued for this thread
        // therefore waits until QTRY_COMPARE processes events; a direct call would have recorded
        // the poster's thread instead.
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
        // The four signals share one member pointer type, so a single loop can connect them all to
        // the same counter.
        for (const auto signal :
            { &NotificationCenter::workspaceWillSleep, &NotificationCenter::workspaceDidWake,
                &NotificationCenter::screenIsLocked, &NotificationCenter::screenIsUnlocked })
            connect(&center, signal, &context, [&] { ++posts; });
        LogindSleepSource sleep(dead, &center);
        ScreenLockSource lock(dead, dead, &center);
        // Runs the event loop for a while, so that a post made late would still be counted.
        QTest::qWait(100);
        QCOMPARE(posts, 0);
        QVERIFY(lock.sessionPath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "test_notification_center.moc"
