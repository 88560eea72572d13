// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing on a real desktop session: keys typed with xdotool on a private X
// display, sleep and screen lock announced by fake logind and GNOME screen
// saver services on private buses. Keys typed while asleep or locked are not
// counted; the store, read back through the command line, agrees.
#include "platform/linux/DBusNameOwner.h"
#include "support/DefaultsRead.h"
#include "support/FakeLogind.h"
#include "support/FakeScreenSaver.h"
#include "support/Xdotool.h"
#include "typing/KeyboardMonitor.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

void type(const QString& keys)
{
    xdotool(u"xdotool type --delay 20 "_s + keys);
}

qint64 storedCount(const QString& key)
{
    const std::optional<QByteArray> json = defaultsRead(key);
    const std::optional<TypingRecord> record = json ? TypingRecord::fromJson(*json) : std::nullopt;
    return record ? record->dailyCount() : -1;
}

// Waits until this process's connection to bus knows who owns name; false
// when nobody came to own it.
[[nodiscard]] bool waitForOwner(const QDBusConnection& bus, const QString& name)
{
    DBusNameOwner probe(bus, name);
    if (!QTest::qWaitFor([&probe] { return !probe.owner().isEmpty(); }))
        return false;
    flushSharedConnection(bus.name() == QDBusConnection::systemBus().name()
            ? QDBusConnection::SystemBus
            : QDBusConnection::SessionBus);
    return true;
}

} // namespace

class TestPauseEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysTypedWhileAsleepOrLockedAreNotCounted()
    {
        FakeLogind logind({}, u"/org/freedesktop/login1/session/_31"_s);
        FakeScreenSaver saver(u"org.gnome.ScreenSaver"_s, u"/org/gnome/ScreenSaver"_s);
        const auto monitor = std::make_unique<KeyboardMonitor>(nullptr);
        QVERIFY(waitForOwner(QDBusConnection::systemBus(), u"org.freedesktop.login1"_s));
        QVERIFY(waitForOwner(QDBusConnection::sessionBus(), u"org.gnome.ScreenSaver"_s));
        const QString key = KeyboardMonitor::storageKey(monitor->currentRecord());

        type(u"abc"_s);
        QTRY_COMPARE(monitor->currentRecord().dailyCount(), 3);

        saver.setActive(true);
        QTRY_VERIFY(!monitor->isMonitoring());
        type(u"locked"_s);
        QTest::qWait(300); // long enough for the keys to arrive, were they counted
        saver.setActive(false);
        QTRY_VERIFY(monitor->isMonitoring());
        type(u"de"_s);
        QTRY_COMPARE(monitor->currentRecord().dailyCount(), 5);

        logind.prepareForSleep(true);
        QTRY_VERIFY(!monitor->isMonitoring());
        type(u"asleep"_s);
        QTest::qWait(300); // long enough for the keys to arrive, were they counted
        logind.prepareForSleep(false);
        QTRY_VERIFY(monitor->isMonitoring());
        type(u"f"_s);
        QTRY_COMPARE(monitor->currentRecord().dailyCount(), 6);
        QTest::qWait(300); // no late key-down
        QCOMPARE(monitor->currentRecord().dailyCount(), 6);
        QCOMPARE(storedCount(key), 6);
    }
};

QTEST_MAIN(TestPauseEndToEnd)
#include "test_pause_end_to_end.moc"
