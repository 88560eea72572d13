// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CountClient.h"
#include "support/FakeLogind.h"
#include "support/KeyCountBus.h"
#include "support/StreamKeyboard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Events = std::vector<input_event>;

// Runs the key counting service on a test bus, with a fake logind and stream files as keyboards,
// and checks how many key-downs reach its subscribers. Events go from StreamKeyboard through the
// directory in m_streams to the service, and from there to a CountClient, whose received() is a
// running total. init starts with session 1 of uid 0 active on seat0. The service is a separate
// process, so results are polled with the QTRY macros; these also keep the event loop running,
// from which the fake logind answers.
constexpr uint RootUid = 0;
constexpr uint OtherUid = 1000;

input_event press(unsigned short code)
{
    return keyEvent(code, 1);
}

input_event release(unsigned short code)
{
    return keyEvent(code, 0);
}

input_event repeat(unsigned short code)
{
    // The Linux input layer reports a key held down as value 2, next to 1 for down and 0 for up.
    return keyEvent(code, 2);
}

// Asks the bus daemon who owns the name instead of calling the service, so the probe does not
// start a service that has exited.
bool serviceRuns(const QString& address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, u"keycount-probe"_s);
    const bool owned = bus.interface()->isServiceRegistered(u"app.tallyra.KeyCount1"_s);
    // Qt hands back an existing connection of the same name, whatever the address, so dropping it
    // makes the next probe connect afresh.
    QDBusConnection::disconnectFromBus(u"keycount-probe"_s);
    return owned;
}

uint servicePid(const QString& address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, u"keycount-probe"_s);
    const QDBusReply<uint> pid = bus.interface()->servicePid(u"app.tallyra.KeyCount1"_s);
    QDBusConnection::disconnectFromBus(u"keycount-probe"_s);
    // 0 stands for no answer, as when nobody owns the name; no real service process has that id.
    return pid.isValid() ? pid.value() : 0;
}

} // namespace

class TestKeycountd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Must come before startSystem, which passes this path to the service.
        m_streams = std::make_unique<QTemporaryDir>();
        // One second without a subscriber ends the service, short enough for subscriberGone to see
        // it leave.
        startSystem(u"1"_s);
    }

    void cleanup()
    {
        // The log belongs to m_bus, so it is printed before the resets.
        if (QTest::currentTestFailed())
            qInfo("The bus and the service said:\n%s", qPrintable(m_bus->log()));
        // Taken down in the reverse of the order of creation: the directory goes last because the
        // service was started with its path.
        m_logind.reset();
        m_bus.reset();
        m_streams.reset();
    }

    // Presses and auto-repeats of keys count; releases, modifiers alone and
    // buttons do not. A last key-down shows that all before it arrived.
    void countsKeyDowns_data()
    {
        QTest::addColumn<Events>("events");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("presses") << Events { press(KEY_A), release(KEY_A), press(KEY_B),
            release(KEY_B), press(KEY_C), release(KEY_C) }
                                 << quint64(3);
        // One press and three repeats make 4; the release adds nothing.
        QTest::newRow("auto-repeat")
            << Events { press(KEY_A), repeat(KEY_A), repeat(KEY_A), repeat(KEY_A), release(KEY_A) }
            << quint64(4);
        QTest::newRow("modifier alone") << Events { press(KEY_LEFTSHIFT), repeat(KEY_LEFTSHIFT),
            release(KEY_LEFTSHIFT), press(KEY_CAPSLOCK), release(KEY_CAPSLOCK) }
                                        << quint64(0);
        // Shift adds 0 and A adds 1, so a modifier held down neither counts nor hides the key.
        QTest::newRow("shifted letter")
            << Events { press(KEY_LEFTSHIFT), press(KEY_A), release(KEY_A), release(KEY_LEFTSHIFT) }
            << quint64(1);
        QTest::newRow("mouse button")
            << Events { press(BTN_LEFT), release(BTN_LEFT) } << quint64(0);
        QTest::newRow("enter, F1, space")
            << Events { press(KEY_ENTER), press(KEY_F1), press(KEY_SPACE) } << quint64(3);
    }
    void countsKeyDowns()
    {
        QFETCH(Events, events);
        QFETCH(quint64, expected);
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        // An empty string means that the subscription was accepted; a refusal gives the D-Bus
        // error name, as in logindSilentAtStart.
        QCOMPARE(client.subscribe(), QString());
        keyboard.write(events);
        keyboard.type(1);
        // The extra key keeps the comparison from passing too early: a row expecting 0 waits for
        // 1, which cannot be true before the events were read.
        QTRY_COMPARE(client.received(), expected + 1);
    }

    void keyboardsComeAndGo()
    {
        StreamKeyboard first(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        first.type(2);
        QTRY_COMPARE(client.received(), quint64(2));

        // Plugged in after the subscription, so the running service has to find it by itself.
        // Totals add up over both keyboards: 2, then 2 + 3 = 5, then 6.
        StreamKeyboard second(m_streams->path(), u"seat0"_s, u"event1"_s);
        second.type(3);
        QTRY_COMPARE(client.received(), quint64(5));

        first.unplug();
        // Waiting for the log line makes sure the loss of event0 has been handled before the other
        // keyboard is tried.
        QTRY_VERIFY(m_bus->log().contains(u"event0 went away"_s));
        second.type(1);
        QTRY_COMPARE(client.received(), quint64(6));
    }

    // A subscriber that leaves the bus is forgotten; with none left the
    // service exits, and the next caller starts it again.
    void subscriberGone()
    {
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        auto client = std::make_unique<CountClient>(m_bus->address());
        QCOMPARE(client->subscribe(), QString());
        // Read now, because the client is gone by the time its name is looked for in the log.
        const QString name = client->uniqueName();
        client.reset();
        QTRY_VERIFY(m_bus->log().contains(u"Subscriber "_s + name + u" is gone"_s));
        QTRY_VERIFY(!serviceRuns(m_bus->address()));

        CountClient again(m_bus->address());
        QCOMPARE(again.subscribe(), QString());
        keyboard.type(2);
        QTRY_COMPARE(again.received(), quint64(2));
    }

    // A logind slow to answer at start does not use up the wait for the
    // first subscriber: the caller that started the service is served.
    void slowLogindAtStart()
    {
        // Set before the first client calls. Were the one-second idle time counted from the start,
        // the service would leave 1.5 seconds before logind answers.
        m_logind->setSeatLookupDelay(std::chrono::milliseconds(2500)); // beyond --idle-exit
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        keyboard.type(2);
        QTRY_COMPARE(client.received(), quint64(2));
    }

    // One who was refused because logind did not answer in time is served
    // once it does.
    void logindSilentAtStart()
    {
        // Replaces the system that init started; its one-second exit could end the service between
        // the callers and break the comparison of process ids.
        startSystem(u"60"_s); // the service stays between the two callers
        m_logind->setSeatLookupDelay(std::chrono::seconds(6)); // beyond the service's wait
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient refused(m_bus->address());
        QCOMPARE(refused.subscribe(), u"org.freedesktop.DBus.Error.AccessDenied"_s);
        // An empty duration is zero, so logind answers without delay again.
        m_logind->setSeatLookupDelay({});
        const uint pid = servicePid(m_bus->address());
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        // The same process id shows that the very service that refused has recovered, not that a
        // new one was started.
        QCOMPARE(servicePid(m_bus->address()), pid);
        keyboard.type(2);
        QTRY_COMPARE(client.received(), quint64(2));
    }

    void refusesOtherUsers()
    {
        QProcess nobody;
        // The bus takes the caller's uid from the connecting process, so another user needs a
        // process of its own. Switching to uid 65534 with setpriv requires the test to run as
        // root.
        nobody.start(u"setpriv"_s,
            { u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"dbus-send"_s,
                u"--bus="_s + m_bus->address(), u"--print-reply"_s,
                u"--dest=app.tallyra.KeyCount1"_s, u"/app/tallyra/KeyCount1"_s,
                u"app.tallyra.KeyCount1.Subscribe"_s });
        // Waiting with the event loop running: the fake logind answers from it.
        QTRY_COMPARE_WITH_TIMEOUT(nobody.state(), QProcess::NotRunning, 30000);
        const QString answer = QString::fromUtf8(nobody.readAllStandardError());
        QVERIFY2(answer.contains(u"org.freedesktop.DBus.Error.AccessDenied"_s), qPrintable(answer));
        // The fake logind knows sessions of uid 0 and uid 1000 only, so 65534 finds none.
        QVERIFY2(answer.contains(u"uid 65534 has no active session"_s), qPrintable(answer));
    }

    // Calls that are not the interface's are refused without harm.
    void refusesMalformedCalls_data()
    {
        QTest::addColumn<QVariantList>("arguments");
        QTest::newRow("an argument") << QVariantList { u"extra"_s };
        QTest::newRow("a huge argument") << QVariantList { QString(200000, u'x') };
    }
    void refusesMalformedCalls()
    {
        QFETCH(QVariantList, arguments);
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        // Subscribed before the bad call, so that the key typed afterwards shows this subscription
        // survived it.
        QCOMPARE(client.subscribe(), QString());
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), u"malformed"_s);
        QDBusMessage call = QDBusMessage::createMethodCall(u"app.tallyra.KeyCount1"_s,
            u"/app/tallyra/KeyCount1"_s, u"app.tallyra.KeyCount1"_s, u"Subscribe"_s);
        call.setArguments(arguments);
        // BlockWithGui runs an event loop during the call; a plain block would keep the fake
        // logind in this process from answering.
        QCOMPARE(bus.call(call, QDBus::BlockWithGui).type(), QDBusMessage::ErrorMessage);
        QDBusConnection::disconnectFromBus(u"malformed"_s);
        keyboard.type(1);
        QTRY_COMPARE(client.received(), quint64(1));
    }

    // Another user's session comes to the front: what is typed then is not
    // ours, and counting goes on when ours is back.
    void activeSessionSwitch()
    {
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        keyboard.type(1);
        QTRY_COMPARE(client.received(), quint64(1));

        m_logind->setActiveSession(u"seat0"_s, u"2"_s);
        // Typing before the service has taken in the switch would still count for the old session.
        QTRY_VERIFY(!client.canSubscribe());
        keyboard.type(5);
        // Shows that the five keys were read and dropped while the other session was active, not
        // left in the stream for later.
        QTRY_COMPARE(keyboard.unread(), 0);

        m_logind->setActiveSession(u"seat0"_s, u"1"_s);
        QTRY_VERIFY(client.canSubscribe());
        keyboard.type(2);
        // 1 + 2 = 3; keys leaking over from the other session would make it 8.
        QTRY_COMPARE(client.received(), quint64(3));
    }

    // Keys typed just before the seat changes hands are the previous user's,
    // also those the service had not read yet.
    void keysBeforeASwitchStayTheUsers()
    {
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        keyboard.type(1);
        // The first key has been read but may not be delivered yet, which is the moment the second
        // one is meant to hit.
        QTRY_COMPARE(keyboard.unread(), 0);
        keyboard.type(1); // while the first waits for its delivery
        m_logind->setActiveSession(u"seat0"_s, u"2"_s);
        QTRY_VERIFY(!client.canSubscribe());
        // Both keys arrive although the switch has already taken effect for new subscribers.
        QTRY_COMPARE(client.received(), quint64(2));
    }

    void otherSeatsKeysStayThere()
    {
        m_logind->addSession(u"3"_s, OtherUid);
        m_logind->setActiveSession(u"seat1"_s, u"3"_s);
        StreamKeyboard ours(m_streams->path(), u"seat0"_s, u"event0"_s);
        StreamKeyboard theirs(m_streams->path(), u"seat1"_s, u"event1"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        theirs.type(7);
        // Their seven keys are read before ours are typed, so a leak would show up as 9 and not as
        // 2.
        QTRY_COMPARE(theirs.unread(), 0);
        ours.type(2);
        QTRY_COMPARE(client.received(), quint64(2));
        QVERIFY(m_bus->log().contains(u"seat1: session 3 of uid 1000 is active"_s));
    }

    // While keys are typed the service sends nothing on the bus at all: the
    // counts go through the descriptor only.
    void busCarriesNoKeys()
    {
        StreamKeyboard keyboard(m_streams->path(), u"seat0"_s, u"event0"_s);
        CountClient client(m_bus->address());
        QCOMPARE(client.subscribe(), QString());
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), u"owner"_s);
        // Messages carry the unique name of the sender, so the well-known name is resolved to it.
        // This works only after subscribe(), when the service is running.
        const QString service = bus.interface()->serviceOwner(u"app.tallyra.KeyCount1"_s).value();
        QDBusConnection::disconnectFromBus(u"owner"_s);

        QProcess monitor;
        monitor.setProcessChannelMode(QProcess::MergedChannels);
        monitor.start(u"dbus-monitor"_s, { u"--address"_s, m_bus->address() });
        QString seen;
        // dbus-monitor gives up its own bus name on becoming a monitor, so NameLost marks the
        // point from which traffic is seen. The text is collected over the polls because one read
        // may bring only part of it.
        QTRY_VERIFY((seen += QString::fromUtf8(monitor.readAll())).contains(u"NameLost"_s));
        const Events typing { press(KEY_P), release(KEY_P), press(KEY_A), repeat(KEY_A),
            release(KEY_A), press(KEY_S), release(KEY_S) };
        for (int i = 0; i < 20; ++i)
            keyboard.write(typing);
        // Each round has 4 key-downs (P, A, the repeat of A, S), and 20 rounds make 80.
        QTRY_COMPARE(client.received(), quint64(80));
        monitor.terminate();
        monitor.waitForFinished();
        // Output still in the pipe is read after the monitor has ended, so that late messages are
        // checked too.
        seen += QString::fromUtf8(monitor.readAll());
        QVERIFY2(!seen.contains(u"sender="_s + service), qPrintable(seen));
        QVERIFY(!seen.contains(u"KEY_"_s));
    }

private:
    // A bus whose service exits after idleExit seconds without a subscriber.
    void startSystem(const QString& idleExit)
    {
        // Needed when a test calls this a second time: the old logind goes before its bus is
        // replaced.
        m_logind.reset();
        m_bus = std::make_unique<KeyCountBus>(
            QStringList { u"--stream-directory"_s, m_streams->path(), u"--idle-exit"_s, idleExit });
        m_logind = std::make_unique<FakeLogind>(QMap<QString, QString>(), QString());
        m_logind->addSession(u"1"_s, RootUid);
        m_logind->addSession(u"2"_s, OtherUid);
        // Session 2 is known but inactive, ready for the tests that switch the seat.
        m_logind->setActiveSession(u"seat0"_s, u"1"_s);
    }

    // Members are destroyed from the last to the first, which gives the same order as cleanup:
    // logind, bus, directory.
    std::unique_ptr<QTemporaryDir> m_streams;
    std::unique_ptr<KeyCountBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;
};

QTEST_GUILESS_MAIN(TestKeycountd)
#include "test_keycountd.moc"
