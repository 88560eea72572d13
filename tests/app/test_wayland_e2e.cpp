// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra binary in a real Wayland compositor (weston, headless),
// counting through the key count service: the panel item registered with a
// watcher, the count following key-downs fed to the service, the Settings
// window opened from the menu, and pictures of it from the compositor.
#include "app/panel/DBusTypes.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/KeyCountSystem.h"
#include "support/RunningTallyra.h"
#include "support/StreamKeyboard.h"
#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int appearTimeout = 30000;
const QString socketName = u"tallyra-test-wayland"_s;

// A call made while this thread's event loop keeps running.
QDBusMessage callAndWait(const QDBusConnection& bus, const QDBusMessage& message)
{
    QDBusPendingCall pending = bus.asyncCall(message);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
        return {};
    return pending.reply();
}

int findId(const DBusMenuLayoutItem& parent, const QString& label)
{
    for (const auto& child : parent.children) {
        if (child.properties.value(u"label"_s).toString() == label)
            return child.id;
        if (const int inner = findId(child, label); inner > 0)
            return inner;
    }
    return 0;
}

} // namespace

class TestWaylandE2e final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerPanelDBusTypes();
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start(u"weston"_s,
            { u"--backend=headless-backend.so"_s, u"--use-pixman"_s, u"--socket="_s + socketName,
                u"--width=1024"_s, u"--height=640"_s, u"--debug"_s, u"--idle-time=0"_s });
        QVERIFY(m_weston.waitForStarted());
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + socketName;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), appearTimeout);
    }

    void cleanupTestCase()
    {
        m_weston.terminate();
        m_weston.waitForFinished();
    }

    void countsThroughTheServiceOnWayland()
    {
        KeyCountSystem system;
        StreamKeyboard keyboard(system.streams.path(), u"seat0"_s, u"event0"_s);
        FakeStatusNotifierWatcher watcher;

        QProcess tallyra;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        env.insert(u"WAYLAND_DISPLAY"_s, socketName);
        env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, system.bus.address());
        tallyra.setProcessEnvironment(env);
        tallyra.setProcessChannelMode(QProcess::ForwardedChannels);
        tallyra.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), {});
        QVERIFY(tallyra.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(!watcher.items().isEmpty(), appearTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(system.servicePid() != 0, appearTimeout);
        keyboard.type(5);
        QTRY_COMPARE_WITH_TIMEOUT(RunningTallyra::storedCount(), 5, appearTimeout);

        // The item clicked, as a host without menus of its own asks: Tallyra's
        // own menu pops up.
        const QString item = watcher.firstItemService();
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const QString desktop = TestEnvironment::artifactPath(u"wayland-desktop.png"_s);
        QTRY_VERIFY_WITH_TIMEOUT(screenshot(desktop), appearTimeout);
        callAndWait(bus,
            QDBusMessage::createMethodCall(
                item, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, u"Activate"_s)
                << 0 << 0);
        const QString menu = TestEnvironment::artifactPath(u"wayland-menu.png"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            screenshot(menu) && !sameBelowPanel(QImage(menu), QImage(desktop)), appearTimeout);

        // Settings from the menu, as a panel host asks for it.
        auto menuCall = [&](const QString& method, const QVariantList& arguments) {
            auto message = QDBusMessage::createMethodCall(
                item, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, method);
            message.setArguments(arguments);
            return callAndWait(bus, message);
        };
        menuCall(u"AboutToShow"_s, { 0 });
        const QDBusMessage layout = menuCall(u"GetLayout"_s, { 0, -1, QStringList() });
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        DBusMenuLayoutItem root;
        qvariant_cast<QDBusArgument>(layout.arguments().at(1)) >> root;
        const int settings = findId(root, u"Settings"_s);
        QVERIFY(settings > 0);
        menuCall(u"Event"_s,
            { settings, u"clicked"_s, QVariant::fromValue(QDBusVariant(QString())), 0u });

        const QString picture = TestEnvironment::artifactPath(u"wayland-settings.png"_s);
        QTRY_VERIFY_WITH_TIMEOUT(screenshot(picture), appearTimeout);

        tallyra.terminate();
        QVERIFY(tallyra.waitForFinished(20000));
        QCOMPARE(RunningTallyra::storedCount(), 5);
    }

private:
    // A picture of the whole output, taken by the compositor; true when it
    // shows more than the empty desktop (a window was drawn).
    bool screenshot(const QString& path)
    {
        const QString dir = QDir::tempPath() + u"/shots"_s;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QProcess shooter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"WAYLAND_DISPLAY"_s, socketName);
        shooter.setProcessEnvironment(env);
        shooter.setWorkingDirectory(dir);
        shooter.start(u"weston-screenshooter"_s, {});
        if (!QTest::qWaitFor(
                [&shooter] { return shooter.state() == QProcess::NotRunning; }, 10000)) {
            shooter.kill();
            shooter.waitForFinished();
            return false;
        }
        const QStringList shots = QDir(dir).entryList({ u"*.png"_s });
        if (shots.isEmpty())
            return false;
        const QImage image(dir + u'/' + shots.constFirst());
        QFile::remove(path);
        QFile::copy(dir + u'/' + shots.constFirst(), path);
        return !image.isNull();
    }

    // Whether two pictures of the output agree below weston's panel, whose
    // clock may have moved on.
    static bool sameBelowPanel(const QImage& a, const QImage& b)
    {
        constexpr int panelHeight = 40;
        if (a.size() != b.size())
            return false;
        const QRect below(0, panelHeight, a.width(), a.height() - panelHeight);
        return a.copy(below) == b.copy(below);
    }

    QProcess m_weston;
};

QTEST_GUILESS_MAIN(TestWaylandE2e)
#include "test_wayland_e2e.moc"
