// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LogindSleepSource.h"
#include "platform/linux/ScreenLockSource.h"
#include "platform/notifications/NotificationCenter.h"
#include "support/FakeLogind.h"
#include "support/FakeScreenSaver.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Runs LogindSleepSource and ScreenLockSource against fake logind and screen saver services on the
// system and session buses, and checks what they post to a NotificationCenter. A test typically
// builds a center, a Recorder and a source, waits until the source can hear the services, drives
// the fakes and compares the recorded names. The wait matters: a signal sent before the match
// rules have reached the bus would be lost. The fakes live in the fixture and are rebuilt around
// each test and data row.
const QString ownSession = u"/org/freedesktop/login1/session/_32"_s;
const QString otherSession = u"/org/freedesktop/login1/session/_37"_s;
const QString locked = u"locked"_s;
const QString unlocked = u"unlocked"_s;
const QString willSleep = u"willSleep"_s;
const QString didWake = u"didWake"_s;

// Everything posted to a center, by name, in order.
class Recorder final {
public:
    // Tests create the recorder before the source, so that a post made as early as the source's
    // constructor would be recorded too.
    explicit Recorder(NotificationCenter& center)
    {
        record(center, &NotificationCenter::workspaceWillSleep, willSleep);
        record(center, &NotificationCenter::workspaceDidWake, didWake);
        record(center, &NotificationCenter::screenIsLocked, locked);
        record(center, &NotificationCenter::screenIsUnlocked, unlocked);
    }

    QStringList posted;

private:
    // The four signals have the same pointer type, which lets one helper connect them. The name is
    // captured by value because the lambda outlives this call.
    void record(NotificationCenter& center, void (NotificationCenter::*signal)(), QString name)
    {
        QObject::connect(&center, signal, &m_context, [this, name] { posted << name; });
    }

    // Declared after the list, so it is destroyed first; that cuts the connections before the list
    // they append to goes away.
    QObject m_context;
};

// Waits until this process's shared connections have heard from the bus
// which connections own these names, and have handed every match rule
// added so far to the bus; false when a name found no owner.
[[nodiscard]] bool waitForOwners(const QStringList& systemNames, const QStringList& sessionNames)
{
    // Creates a fresh probe for each name and runs the event loop until an owner is known or the
    // wait times out. all_of stops at the first name without an owner, and an empty list passes at
    // once.
    const auto wait = [](const QDBusConnection& bus, const QStringList& names) {
        return std::all_of(names.cbegin(), names.cend(), [&bus](const QString& name) {
            DBusNameOwner probe(bus, name);
            return QTest::qWaitFor([&probe] { return !probe.owner().isEmpty(); });
        });
    };
    if (!wait(QDBusConnection::systemBus(), systemNames)
        || !wait(QDBusConnection::sessionBus(), sessionNames))
        return false;
    flushSharedConnection(QDBusConnection::SystemBus);
    flushSharedConnection(QDBusConnection::SessionBus);
    // Handles the events that queued up in this thread during the two flushes.
    QCoreApplication::processEvents();
    return true;
}

// false when the source did not find this process's session.
[[nodiscard]] bool waitForSession(const ScreenLockSource& source)
{
    // Waits for ownSession in particular, so it suits tests that leave XDG_SESSION_ID unset; the
    // lookup test polls the path itself.
    if (!QTest::qWaitFor([&source] { return source.sessionPath() == ownSession; }))
        return false;
    // Match rules that name the session path can be added only once the path is known, so the
    // flush in waitForOwners may come too early for them.
    flushSharedConnection(QDBusConnection::SystemBus);
    return true;
}

// Lets any signal already on its way arrive.
void settle()
{
    // Both buses are flushed before the pause, so the pause is spent on signals coming back and
    // not on rules still going out. Tests call this before checking that nothing more was posted.
    flushSharedConnection(QDBusConnection::SystemBus);
    flushSharedConnection(QDBusConnection::SessionBus);
    QTest::qWait(100);
}

// The ways a lock can be reported to ScreenLockSource. The data tables name them, and report turns
// a value into a call on the matching fake.
enum class Via { LockSignal, LockedHint, FreedesktopSaver, GnomeSaver };

} // namespace

class TestSystemNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function, and again for each data row, so no service state
    // carries over.
    void init()
    {
        // Removes an id left by an earlier row of theSessionIsFoundByIdOrProcess; without an id
        // the session is looked up by process.
        qunsetenv("XDG_SESSION_ID");
        // The fake knows one session id, "7", which leads to otherSession; a lookup by process
        // gives ownSession.
        m_logind = std::make_unique<FakeLogind>(
            QMap<QString, QString> { { u"7"_s, otherSession } }, ownSession);
        m_freedesktop = std::make_unique<FakeScreenSaver>(
            u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s);
        m_gnome = std::make_unique<FakeScreenSaver>(
            u"org.gnome.ScreenSaver"_s, u"/org/gnome/ScreenSaver"_s);
    }

    // Resetting an empty pointer does nothing, so this may run again after a test has already
    // dropped some of the fakes.
    void cleanup()
    {
        m_gnome.reset();
        m_freedesktop.reset();
        m_logind.reset();
    }

    void sleepAndWakeFollowPrepareForSleep()
    {
        NotificationCenter center;
        Recorder recorder(center);
        LogindSleepSource source(QDBusConnection::systemBus(), &center);
        // The sleep source needs just logind, so the list of session names stays empty and passes
        // immediately.
        QVERIFY(waitForOwners({ u"org.freedesktop.login1"_s }, {}));

        m_logind->prepareForSleep(true);
        QTRY_COMPARE(recorder.posted, QStringList { willSleep });
        m_logind->prepareForSleep(false);
        QTRY_COMPARE(recorder.posted, (QStringList { willSleep, didWake }));

        // A connection of its own has a unique name different from that of the connection owning
        // the logind name, so the sender gives it away.
        PrivateBusConnection spoofer(QDBusConnection::SystemBus);
        const QString us = QDBusConnection::systemBus().baseService();
        // An empty destination broadcasts the signal. Our own unique name sends it straight to
        // this process, which the bus does whether or not a match rule fits, so a rule naming the
        // sender would not be enough to keep it out.
        for (const QString& destination : { QString(), us })
            spoofer.emitSignal(u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
                u"PrepareForSleep"_s, { true }, destination);
        settle();
        // A forged signal that got through would show up as a second willSleep at the end.
        QCOMPARE(recorder.posted, (QStringList { willSleep, didWake }));
    }

    void everyLockSourceCounts_data()
    {
        QTest::addColumn<Via>("lockVia");
        QTest::addColumn<Via>("unlockVia");
        QTest::newRow("session Lock, Unlock") << Via::LockSignal << Via::LockSignal;
        QTest::newRow("session LockedHint") << Via::LockedHint << Via::LockedHint;
        QTest::newRow("freedesktop screen saver") << Via::FreedesktopSaver << Via::FreedesktopSaver;
        QTest::newRow("GNOME screen saver") << Via::GnomeSaver << Via::GnomeSaver;
        // In the last two rows the unlock comes from another source than the lock and must still
        // end it.
        QTest::newRow("GNOME locks, session unlocks") << Via::GnomeSaver << Via::LockSignal;
        QTest::newRow("session hint locks, freedesktop unlocks")
            << Via::LockedHint << Via::FreedesktopSaver;
    }

    void everyLockSourceCounts()
    {
        QFETCH(Via, lockVia);
        QFETCH(Via, unlockVia);
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QVERIFY(waitForReady(source));

        report(lockVia, true);
        // Waits for the lock before reporting the unlock, because the two may travel on different
        // buses that keep no order between them.
        QTRY_COMPARE(recorder.posted, QStringList { locked });
        report(unlockVia, false);
        QTRY_COMPARE(recorder.posted, (QStringList { locked, unlocked }));
    }

    void oneLockSeenBySeveralSourcesPostsOnce()
    {
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QVERIFY(waitForReady(source));

        // The two buses deliver in no common order, so each phase ends
        // before the next begins, as a real lock lasts a while.
        QStringList expected;
        // Each pass sends four reports and adds one expected name: the list is locked after the
        // first pass, then locked, unlocked after the second.
        for (bool lock : { true, false }) {
            for (Via via :
                { Via::GnomeSaver, Via::LockSignal, Via::LockedHint, Via::FreedesktopSaver })
                report(via, lock);
            expected << (lock ? locked : unlocked);
            // This passes as soon as the list matches, perhaps with some reports still under way.
            // The comparison after settle catches a duplicate posted by a late one.
            QTRY_COMPARE(recorder.posted, expected);
            settle();
            QCOMPARE(recorder.posted, expected);
        }
    }

    void signalsFromOthersThanTheOwnerAreIgnored()
    {
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QVERIFY(waitForReady(source));

        PrivateBusConnection sessionSpoofer(QDBusConnection::SessionBus);
        PrivateBusConnection systemSpoofer(QDBusConnection::SystemBus);
        const QString usOnSession = QDBusConnection::sessionBus().baseService();
        const QString usOnSystem = QDBusConnection::systemBus().baseService();
        // As in the sleep test, the forged signals go out once as a broadcast and once addressed
        // to this process.
        for (const QString& to : { QString(), usOnSession }) {
            sessionSpoofer.emitSignal(u"/org/freedesktop/ScreenSaver"_s,
                u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, { true }, to);
            sessionSpoofer.emitSignal(u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s,
                u"ActiveChanged"_s, { true }, to);
        }
        for (const QString& to : { QString(), usOnSystem }) {
            systemSpoofer.emitSignal(
                ownSession, u"org.freedesktop.login1.Session"_s, u"Lock"_s, {}, to);
            // PropertiesChanged carries the interface name, the changed values and the names of
            // invalidated properties; the last list is empty here.
            systemSpoofer.emitSignal(ownSession, u"org.freedesktop.DBus.Properties"_s,
                u"PropertiesChanged"_s,
                { u"org.freedesktop.login1.Session"_s, QVariantMap { { u"LockedHint"_s, true } },
                    QStringList() },
                to);
        }
        // logind itself, but about another user's session.
        m_logind->lock(otherSession);
        // The sender is the genuine owner this time, so the session path alone tells that the
        // report is not for us.
        m_logind->setLockedHint(otherSession, true);
        settle();
        QCOMPARE(recorder.posted, QStringList());

        // Shows that the source was listening all along, so the empty list above was not due to a
        // missing subscription.
        m_logind->lock(ownSession);
        QTRY_COMPARE(recorder.posted, QStringList { locked });
    }

    void aNameThatChangesHandsIsFollowed()
    {
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QVERIFY(waitForReady(source));

        // The old fake gives up the name but stays alive, so it can go on sending signals as a
        // former owner.
        m_gnome->releaseName();
        FakeScreenSaver successor(u"org.gnome.ScreenSaver"_s, u"/org/gnome/ScreenSaver"_s);
        // The source has to learn of the new owner before either fake signals, or the old one
        // could still count as current.
        QVERIFY(waitForOwners({}, { u"org.gnome.ScreenSaver"_s }));
        m_gnome->setActive(true);
        settle();
        QCOMPARE(recorder.posted, QStringList());
        // The same signal from the present owner is accepted.
        successor.setActive(true);
        QTRY_COMPARE(recorder.posted, QStringList { locked });
    }

    void aRestartedLogindIsHeard()
    {
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource lock(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        LogindSleepSource sleep(QDBusConnection::systemBus(), &center);
        QVERIFY(waitForReady(lock));

        // Dropped in a step of its own: a plain assignment would construct the new fake while the
        // old one still held the name.
        m_logind.reset();
        m_logind = std::make_unique<FakeLogind>(QMap<QString, QString>(), ownSession);
        QVERIFY(waitForOwners({ u"org.freedesktop.login1"_s }, {}));
        // The new fake starts with an empty call list, and with no session id set the lookup takes
        // a single call by process.
        QTRY_COMPARE(m_logind->calls().size(), 1); // the session looked up again
        // Sends out rules added after that lookup before the fake emits anything.
        flushSharedConnection(QDBusConnection::SystemBus);
        m_logind->prepareForSleep(true);
        m_logind->lock(ownSession);
        QTRY_COMPARE(recorder.posted, (QStringList { willSleep, locked }));
    }

    void aLockEndsWhenItsSourcesLeaveTheBus_data()
    {
        QTest::addColumn<QList<Via>>("lockVia");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("GNOME screen saver")
            << QList<Via> { Via::GnomeSaver } << QStringList { locked, unlocked };
        QTest::newRow("freedesktop screen saver")
            << QList<Via> { Via::FreedesktopSaver } << QStringList { locked, unlocked };
        QTest::newRow("both screen savers") << QList<Via> { Via::GnomeSaver, Via::FreedesktopSaver }
                                            << QStringList { locked, unlocked };
        // The session reported the lock as well, and logind stays on the bus, so losing the screen
        // saver must not post an unlock.
        QTest::newRow("the session is still locked")
            << QList<Via> { Via::GnomeSaver, Via::LockSignal } << QStringList { locked };
    }

    void aLockEndsWhenItsSourcesLeaveTheBus()
    {
        QFETCH(QList<Via>, lockVia);
        QFETCH(QStringList, expected);
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QVERIFY(waitForReady(source));
        for (Via via : lockVia)
            report(via, true);
        // Two sources reporting the same lock still give one entry.
        QTRY_COMPARE(recorder.posted, QStringList { locked });
        // The line above passes on the first report, so this lets a second one arrive before the
        // services disappear.
        settle();

        m_gnome.reset();
        m_freedesktop.reset();
        // In the last row the expected list is already there and this passes at once; the
        // comparison after settle is what shows that no unlock followed.
        QTRY_COMPARE(recorder.posted, expected);
        settle();
        QCOMPARE(recorder.posted, expected);
    }

    void servicesThatStartLaterAreHeard()
    {
        // QTest has just run init, so its fakes are removed to let the sources start on buses
        // without these services.
        cleanup();
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource lock(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        LogindSleepSource sleep(QDBusConnection::systemBus(), &center);
        settle();
        QVERIFY(lock.sessionPath().isEmpty());

        // Brings the fakes back while the sources are running; the regular cleanup after the test
        // releases them.
        init();
        QVERIFY(waitForReady(lock));
        m_logind->prepareForSleep(true);
        m_logind->lock(ownSession);
        QTRY_COMPARE(recorder.posted, (QStringList { willSleep, locked }));
    }

    void theSessionIsFoundByIdOrProcess_data()
    {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QStringList>("expectedCalls");
        // The fake logs each lookup as method name and argument, so for process 4321 this would be
        // "GetSessionByPID 4321".
        const QString byPid = u"GetSessionByPID %1"_s.arg(QCoreApplication::applicationPid());
        QTest::newRow("no session id") << QString() << ownSession << QStringList { byPid };
        QTest::newRow("known session id")
            << u"7"_s << otherSession << QStringList { u"GetSession 7"_s };
        // The fake does not know "99", so the lookup by id comes first and the one by process
        // follows; both calls are expected, in that order.
        QTest::newRow("stale session id")
            << u"99"_s << ownSession << QStringList { u"GetSession 99"_s, byPid };
    }

    void theSessionIsFoundByIdOrProcess()
    {
        QFETCH(QString, sessionId);
        QFETCH(QString, expectedPath);
        QFETCH(QStringList, expectedCalls);
        // The id must be in the environment before the source is constructed. The empty row leaves
        // the variable unset, as init did.
        if (!sessionId.isEmpty())
            qputenv("XDG_SESSION_ID", sessionId.toUtf8());
        NotificationCenter center;
        Recorder recorder(center);
        ScreenLockSource source(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center);
        QTRY_COMPARE(source.sessionPath(), expectedPath);
        QCOMPARE(m_logind->calls(), expectedCalls);

        flushSharedConnection(QDBusConnection::SystemBus);
        m_logind->lock(expectedPath == ownSession ? otherSession : ownSession);
        m_logind->lock(expectedPath);
        QTRY_COMPARE(recorder.posted, QStringList { locked });
        settle();
        QCOMPARE(recorder.posted, QStringList { locked });
    }

private:
    // Owners come first because the session is looked up at logind. A failed first wait skips the
    // second.
    [[nodiscard]] static bool waitForReady(const ScreenLockSource& source)
    {
        return waitForOwners({ u"org.freedesktop.login1"_s },
                   { u"org.freedesktop.ScreenSaver"_s, u"org.gnome.ScreenSaver"_s })
            && waitForSession(source);
    }

    // Sends one lock or unlock through the chosen fake, for this process's own session where
    // logind is used. Lock and Unlock are separate signals, while the other ways pass the state as
    // a flag.
    void report(Via via, bool lock)
    {
        switch (via) {
        case Via::LockSignal:
            lock ? m_logind->lock(ownSession) : m_logind->unlock(ownSession);
            break;
        case Via::LockedHint:
            m_logind->setLockedHint(ownSession, lock);
            break;
        case Via::FreedesktopSaver:
            m_freedesktop->setActive(lock);
            break;
        case Via::GnomeSaver:
            m_gnome->setActive(lock);
            break;
        }
    }

    // Empty between cleanup and init, so report must not be called then.
    std::unique_ptr<FakeLogind> m_logind;
    std::unique_ptr<FakeScreenSaver> m_freedesktop;
    std::unique_ptr<FakeScreenSaver> m_gnome;
};

QTEST_GUILESS_MAIN(TestSystemNotifications)
#include "test_system_notifications.moc"
