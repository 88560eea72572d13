// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/X11KeyEventMonitor.h"
#include "support/ScriptedWindowFocus.h"
#include "support/Xdotool.h"

#include <QWindow>
#include <QtTest>

#include <X11/Xlib.h>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// Counts the key-downs one handler sees.
struct Counter {
    quint64 count = 0;
    KeyEventMonitor::Handler handler()
    {
        return [this] { ++count; };
    }
};

} // namespace

class TestX11KeyEventMonitor final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsKeyDowns_data()
    {
        QTest::addColumn<QString>("commands");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("letters") << u"xdotool type --delay 20 hello"_s << quint64(5);
        QTest::newRow("letters, digits, space, return")
            << u"xdotool key a 1 space Return BackSpace"_s << quint64(5);
        QTest::newRow("Ctrl+C") << u"xdotool key ctrl+c"_s << quint64(1);
        QTest::newRow("Shift+A") << u"xdotool key shift+a"_s << quint64(1);
        QTest::newRow("AltGr+e") << u"xdotool key ISO_Level3_Shift+e"_s << quint64(1);
        QTest::newRow("Ctrl+Alt+Delete") << u"xdotool key ctrl+alt+Delete"_s << quint64(1);
        QTest::newRow("Shift alone") << u"xdotool key Shift_L Shift_R"_s << quint64(0);
        QTest::newRow("Control alone") << u"xdotool key Control_L Control_R"_s << quint64(0);
        QTest::newRow("Alt and Meta alone") << u"xdotool key Alt_L Alt_R Meta_L"_s << quint64(0);
        QTest::newRow("Super alone") << u"xdotool key Super_L Super_R"_s << quint64(0);
        QTest::newRow("Hyper alone") << u"xdotool key Hyper_L"_s << quint64(0);
        QTest::newRow("Caps Lock") << u"xdotool key Caps_Lock Caps_Lock"_s << quint64(0);
        QTest::newRow("Num Lock") << u"xdotool key Num_Lock Num_Lock"_s << quint64(0);
        QTest::newRow("AltGr alone") << u"xdotool key ISO_Level3_Shift"_s << quint64(0);
        QTest::newRow("Mode_switch alone") << u"xdotool key Mode_switch"_s << quint64(0);
        QTest::newRow("modifier held down while letters")
            << u"xdotool keydown Shift_L key a b keyup Shift_L"_s << quint64(2);
    }

    void countsKeyDowns()
    {
        QFETCH(QString, commands);
        QFETCH(quint64, expected);
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());
        xdotool(commands);
        // A final letter marks the end: everything before it has arrived
        // once it has.
        xdotool(u"xdotool key z"_s);
        QTRY_COMPARE(counter.count, expected + 1);
        // Nothing more came: a second mark is the only key-down after the first.
        xdotool(u"xdotool key z"_s);
        QTRY_COMPARE(counter.count, expected + 2);
    }

    void heldKeyRepeats()
    {
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());
        // The server repeats after 660 ms at 25/s: 1 + 1.34 s * 25 = 34.5.
        xdotool(u"xdotool keydown a; sleep 2; xdotool keyup a; xdotool key z"_s);
        QTRY_VERIFY(counter.count >= 2);
        QTest::qWait(500); // the rest of the repeats and the z, whose number is what is checked
        const quint64 held = counter.count - 1; // without the z
        qInfo("held for 2 s: %llu key-downs", static_cast<unsigned long long>(held));
        // Slack above for a slow start of the second xdotool on a busy machine.
        QVERIFY2(held >= 30 && held <= 44, qPrintable(QString::number(held)));
    }

    void burstArrivesWhole_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("handlerMicroseconds");
        QTest::newRow("500 keys") << 500 << 0;
        // A handler as slow as the whole application's makes the server queue for us.
        QTest::newRow("5000 keys, slow handler") << 5000 << 100;
    }

    void burstArrivesWhole()
    {
        QFETCH(int, keys);
        QFETCH(int, handlerMicroseconds);
        X11KeyEventMonitor monitor;
        quint64 count = 0;
        QVERIFY(monitor
                    .install([&count, handlerMicroseconds] {
                        ++count;
                        const auto end = std::chrono::steady_clock::now()
                            + std::chrono::microseconds(handlerMicroseconds);
                        while (std::chrono::steady_clock::now() < end) { }
                    })
                    .has_value());
        QString text;
        for (int i = 0; i < keys; ++i)
            text += QChar(char16_t(u'a' + i % 26));
        // No key follows the burst: its last key-downs must not wait for one.
        xdotool(u"xdotool type --delay 0 "_s + text);
        QTRY_COMPARE_WITH_TIMEOUT(count, quint64(keys), 30000);
        // Typing at the speed people type afterwards is still counted.
        xdotool(u"xdotool key --delay 400 z z"_s);
        QTRY_COMPARE(count, quint64(keys + 2));
    }

    // Keys typed while the main thread is held up wait for it (the server
    // keeps what our socket cannot take); the read that finds them hands the
    // connection to the reader's thread, and every one of them is counted.
    void keysTypedWhileTheMainThreadIsHeldUp()
    {
        X11KeyEventMonitor monitor;
        quint64 count = 0;
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QChar(char16_t(u'a' + i % 26));
        QVERIFY(monitor
                    .install([&] {
                        // The first key-down's handler returns only once all are typed.
                        if (++count == 1)
                            xdotool(u"xdotool type --delay 0 "_s + text);
                    })
                    .has_value());
        xdotool(u"xdotool key z"_s);
        QTRY_COMPARE_WITH_TIMEOUT(count, quint64(text.size() + 1), 30000);
    }

    void everyHandlerOncePerKeyDown()
    {
        X11KeyEventMonitor monitor;
        Counter first;
        Counter second;
        const auto firstToken = monitor.install(first.handler());
        const auto secondToken = monitor.install(second.handler());
        QVERIFY(firstToken && secondToken);
        QVERIFY(*firstToken != *secondToken);

        xdotool(u"xdotool type --delay 20 abc"_s);
        QTRY_COMPARE(first.count, quint64(3));
        QTRY_COMPARE(second.count, quint64(3));

        monitor.remove(*firstToken);
        monitor.remove(*firstToken + 1000); // unknown: ignored
        xdotool(u"xdotool key d"_s);
        QTRY_COMPARE(second.count, quint64(4));
        QCOMPARE(first.count, quint64(3));

        // With no handler left the connections close; a new one starts again.
        monitor.remove(*secondToken);
        xdotool(u"xdotool key e"_s);
        Counter third;
        QVERIFY(monitor.install(third.handler()).has_value());
        xdotool(u"xdotool key f"_s);
        QTRY_COMPARE(third.count, quint64(1));
        xdotool(u"xdotool key g"_s);
        QTRY_COMPARE(third.count, quint64(2));
        QCOMPARE(second.count, quint64(4));
    }

    void handlerMayRemoveItself()
    {
        X11KeyEventMonitor monitor;
        std::optional<KeyEventMonitor::Token> token;
        Counter other;
        quint64 calls = 0;
        token = monitor.install([&] {
            ++calls;
            monitor.remove(*token);
        });
        QVERIFY(monitor.install(other.handler()).has_value());
        xdotool(u"xdotool type --delay 20 xyz"_s);
        QTRY_COMPARE(other.count, quint64(3));
        QCOMPARE(calls, quint64(1));
    }

    void skipsKeysTypedIntoOwnWindows()
    {
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());

        QWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        xdotool(u"xdotool type --delay 20 ours"_s);
        QTest::qWait(300); // long enough for the keys to arrive, were they counted
        QCOMPARE(counter.count, quint64(0));

        window.hide();
        QTRY_VERIFY(QGuiApplication::focusWindow() == nullptr);
        xdotool(u"xdotool key a"_s);
        QTRY_COMPARE(counter.count, quint64(1));
    }

    void countsWhileAnotherClientGrabsTheKeyboard()
    {
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());

        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const Window window
            = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
        XMapRaised(other, window);
        XSync(other, False);
        XSetInputFocus(other, window, RevertToParent, CurrentTime);
        const int grab
            = XGrabKeyboard(other, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
        XSync(other, False);

        xdotool(u"xdotool type --delay 20 grabbed"_s);
        QTRY_COMPARE(counter.count, quint64(7));
        XUngrabKeyboard(other, CurrentTime);
        XCloseDisplay(other);
        QCOMPARE(grab, GrabSuccess);
    }

    void ownWindowCheckCanBeReplaced()
    {
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());
        ScriptedWindowFocus focus(true);
        xdotool(u"xdotool key a b"_s);
        QTest::qWait(300); // long enough for the keys to arrive, were they counted
        QCOMPARE(counter.count, quint64(0));
        focus.ours = false;
        xdotool(u"xdotool key c"_s);
        QTRY_COMPARE(counter.count, quint64(1));
    }

    void followsKeyboardMappingChanges()
    {
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(monitor.install(counter.handler()).has_value());
        xdotool(u"xdotool key q"_s);
        QTRY_COMPARE(counter.count, quint64(1));
        // The key that typed q becomes a modifier, the only one with its keysym.
        xdotool(u"xmodmap -e 'keycode 24 = Hyper_R'"_s);
        QTest::qWait(200); // the mapping change reaches the monitor, which shows nothing of it
        xdotool(u"xdotool key Hyper_R z"_s);
        QTRY_COMPARE(counter.count, quint64(2));
        xdotool(u"xdotool key z"_s);
        QTRY_COMPARE(counter.count, quint64(3));
        xdotool(u"xmodmap -e 'keycode 24 = q Q'"_s);
    }

    void noDisplayNoMonitor()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":999999");
        X11KeyEventMonitor monitor;
        Counter counter;
        QVERIFY(!X11KeyEventMonitor::isAvailable());
        QVERIFY(!monitor.canSeeKeyDowns());
        QVERIFY(!monitor.install(counter.handler()).has_value());
        qputenv("DISPLAY", display);
        QVERIFY(monitor.canSeeKeyDowns());
    }
};

QTEST_MAIN(TestX11KeyEventMonitor)
#include "test_x11_key_event_monitor.moc"
