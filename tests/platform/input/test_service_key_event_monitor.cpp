// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ServiceKeyEventMonitor.h"
#include "support/KeyCountSystem.h"
#include "support/ScriptedWindowFocus.h"
#include "support/StreamKeyboard.h"

#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestServiceKeyEventMonitor final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every key-down the service saw reaches the handler once, also across
    // a restart of the service, and none typed into our own windows.
    void countsExactly()
    {
        KeyCountSystem system;
        StreamKeyboard keyboard(system.streams.path(), u"seat0"_s, u"event0"_s);
        ServiceKeyEventMonitor monitor;
        quint64 counted = 0;
        QVERIFY(monitor.install([&counted] { ++counted; }).has_value());
        QVERIFY(monitor.canSeeKeyDowns());
        keyboard.type(3);
        QTRY_COMPARE(counted, quint64(3));

        {
            const ScriptedWindowFocus ours(true);
            keyboard.type(2);
            QTRY_VERIFY(ours.checks > 0);
        }
        keyboard.type(1);
        QTRY_COMPARE(counted, quint64(4));

        const uint before = system.servicePid();
        QVERIFY(before != 0);
        keyboard.type(2);
        QTRY_COMPARE(counted, quint64(6));
        ::kill(pid_t(before), SIGTERM);
        // Long enough for one retry, should the first try meet the old service
        // leaving. One look per try: QTRY_VERIFY looks again after a success,
        // and a probe while the name changes hands can answer none.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const uint now = system.servicePid();
                return now != 0 && now != before;
            },
            15000));
        keyboard.type(5);
        QTRY_COMPARE_WITH_TIMEOUT(counted, quint64(11), 15000);
    }

    void saysWhyNot()
    {
        {
            KeyCountSystem system;
            system.logind.setActiveSession(u"seat0"_s, u"2"_s);
            const KeyServiceAccess access = ServiceKeyEventMonitor::access();
            QVERIFY2(access.state == KeyServiceAccess::State::Refused, qPrintable(access.reason));
            QVERIFY2(access.reason.contains(u"no active session"_s), qPrintable(access.reason));
            ServiceKeyEventMonitor monitor;
            QVERIFY(!monitor.canSeeKeyDowns());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"gives no counts"_s));
            QVERIFY(!monitor.install([] {}).has_value());
        }
        KeyCountSystem uninstalled(false);
        const KeyServiceAccess access = ServiceKeyEventMonitor::access();
        QCOMPARE(access.state, KeyServiceAccess::State::Absent);
        QCOMPARE(access.reason, u"The key count service is not installed"_s);
    }
};

QTEST_GUILESS_MAIN(TestServiceKeyEventMonitor)
#include "test_service_key_event_monitor.moc"
