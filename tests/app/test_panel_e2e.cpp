// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra binary on a private X display and session bus, in both
// panel forms: a StatusNotifierItem read back over D-Bus, and an XEmbed icon
// docked in trayer, looked at in screenshots.
#include "app/panel/DBusTypes.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TallyraProcess.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int launchTimeout = 20000;
// Long enough for a second registration to arrive if one were sent.
constexpr int settleTime = 1000;

// Number of pixels that differ from the picture's most common colour.
int drawnPixels(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int background = 0;
    for (const int n : std::as_const(counts))
        background = std::max(background, n);
    return image.width() * image.height() - background;
}

} // namespace

class TestPanelEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerPanelDBusTypes();
        QVERIFY(QFileInfo::exists(tallyraPath()));
    }

    void init() { deleteTodayCount(); }

    void statusNotifierLabelFollowsTyping()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        QVERIFY(storeTodayCount(1234));

        TallyraProcess tallyra;
        QVERIFY(tallyra.start({}, u"GNOME"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), launchTimeout);
        QDBusInterface item(
            watcher.firstItemService(), u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s);

        // From launch, before any menu was opened; four digits, no separator.
        QCOMPARE(item.property("XAyatanaLabel").toString(), u"1234"_s);
        QCOMPARE(item.property("XAyatanaLabelGuide").toString().size(), 4);
        QCOMPARE(item.property("ItemIsMenu").toBool(), true);
        QVERIFY(!item.property("IconPixmap").isNull());
        // Hosts read these by their wire types.
        const QString xml = introspect(watcher.firstItemService(), u"/StatusNotifierItem"_s);
        for (const auto& [name, type] : { std::pair { "IconPixmap", "a(iiay)" },
                 { "ToolTip", "(sa(iiay)ss)" }, { "Menu", "o" }, { "XAyatanaLabel", "s" } }) {
            // Whatever the attributes' order.
            const QRegularExpression element(
                u"<property [^>]*name=\"%1\"[^>]*>"_s.arg(QLatin1String(name)));
            const QString declared = element.match(xml).captured();
            QVERIFY2(declared.contains(u"type=\"%1\""_s.arg(QLatin1String(type))), name);
        }
        QVERIFY(xml.contains(u"<signal name=\"XAyatanaNewLabel\">"_s));
        QCOMPARE(toolTipOf(item).title, u"Tallyra"_s);
        QVERIFY2(toolTipOf(item).description.contains(u"1234"_s),
            qPrintable(toolTipOf(item).description));

        QVERIFY(typeKeys(3));
        QTRY_COMPARE_WITH_TIMEOUT(
            item.property("XAyatanaLabel").toString(), u"1237"_s, launchTimeout);
        QVERIFY(toolTipOf(item).description.contains(u"1237"_s));

        quitThroughMenu(watcher.firstItemService(), tallyra);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedTodayCount(), 1237);
    }

    // Where panels show no label the number is drawn into the icon, and only there.
    void iconOnlyDesktopsGetTheNumberInTheIcon()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        QVERIFY(storeTodayCount(1234));
        TallyraProcess tallyra;
        QVERIFY(tallyra.start({}, u"XFCE"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), launchTimeout);
        QDBusInterface item(
            watcher.firstItemService(), u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s);
        QCOMPARE(item.property("XAyatanaLabel").toString(), QString());
        QCOMPARE(item.property("IconName").toString(), QString());
        QVERIFY2(toolTipOf(item).description.contains(u"1234"_s),
            qPrintable(toolTipOf(item).description));
        QVERIFY(typeKeys(2));
        QTRY_VERIFY_WITH_TIMEOUT(toolTipOf(item).description.contains(u"1236"_s), launchTimeout);
        QCOMPARE(tallyra.stop(), 0);
    }

    // A panel restart is a new watcher that knows nothing of the items before it.
    // A host that registers hears of the item again, unless the watcher is
    // still answering the item's registration (hosts rebuild an item that
    // registers twice).
    void registerAgainWithARestartedWatcher()
    {
        TallyraProcess tallyra;
        QString first;
        {
            FakeStatusNotifierWatcher watcher;
            QVERIFY(watcher.isRunning());
            QVERIFY(tallyra.start());
            QTRY_VERIFY_WITH_TIMEOUT(
                !(first = watcher.firstItemService()).isEmpty(), launchTimeout);
            watcher.RegisterStatusNotifierHost(u"org.kde.StatusNotifierHost-1"_s);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.registrationCalls(), 2, launchTimeout);
            QTest::qWait(settleTime);
            QCOMPARE(watcher.registrationCalls(), 2);
        }
        // Like GNOME's extension: its host registers as soon as its watcher has
        // the name, and it lists an item only after it has looked at it.
        FakeStatusNotifierWatcher restarted;
        restarted.setRegistrationDelay(std::chrono::milliseconds(300));
        QVERIFY(restarted.isRunning());
        restarted.RegisterStatusNotifierHost(u"org.kde.StatusNotifierHost-2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(restarted.firstItemService(), first, launchTimeout);
        QTest::qWait(settleTime);
        QCOMPARE(restarted.registrationCalls(), 1);
        QCOMPARE(tallyra.stop(), 0);
    }

    void registerAgainWhenTheWatcherDropsTheItem_data()
    {
        QTest::addColumn<bool>("nameAtPath");
        QTest::newRow("name/path") << false;
        QTest::newRow("name@path") << true;
    }

    // A host that gives up on a live item gets it offered again, and one
    // that still lists it is not offered it twice, whichever way it keeps it.
    void registerAgainWhenTheWatcherDropsTheItem()
    {
        QFETCH(bool, nameAtPath);
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        watcher.setNameAtPath(nameAtPath);
        TallyraProcess tallyra;
        QVERIFY(tallyra.start());
        QString service;
        QTRY_VERIFY_WITH_TIMEOUT(!(service = watcher.firstItemService()).isEmpty(), launchTimeout);
        // The panel item looks at the watcher again when a host leaves.
        Q_EMIT watcher.StatusNotifierHostUnregistered();
        QTest::qWait(settleTime);
        QCOMPARE(watcher.registrationCalls(), 1);
        watcher.drop(watcher.items().first());
        QVERIFY(watcher.items().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(watcher.firstItemService(), service, launchTimeout);
        QCOMPARE(watcher.registrationCalls(), 2);
        QCOMPARE(tallyra.stop(), 0);
    }

    // A Wayland session whose keyboards this user cannot read: XWayland would
    // see only the keys typed into X programs, so nothing is counted through
    // it; the menu offers "Enable Accessibility" and the tooltip says why.
    void waylandWithoutReadableKeyboardsCountsNothing()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        QVERIFY(storeTodayCount(5));
        QProcessEnvironment wayland = QProcessEnvironment::systemEnvironment();
        wayland.insert(u"WAYLAND_DISPLAY"_s, u"wayland-0"_s);
        wayland.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s); // the panel item through XWayland
        wayland.insert(u"XDG_CURRENT_DESKTOP"_s, u"GNOME"_s); // the count as the label
        TallyraProcess tallyra;
        QVERIFY(tallyra.start({}, wayland));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), launchTimeout);
        const QString service = watcher.firstItemService();
        QDBusInterface item(service, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s);
        QVERIFY2(toolTipOf(item).description.contains(u"Input access is needed"_s),
            qPrintable(toolTipOf(item).description));

        QDBusInterface menu(service, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s);
        menu.call(u"AboutToShow"_s, 0);
        const QDBusMessage reply = menu.call(u"GetLayout"_s, 0, -1, QStringList());
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        DBusMenuLayoutItem root;
        qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> root;
        QVERIFY(!root.children.isEmpty());
        const auto& prompt = root.children.first().properties;
        QCOMPARE(prompt.value(u"label"_s).toString(), u"Enable Accessibility"_s);
        QVERIFY(!prompt.value(u"icon-data"_s).toByteArray().isEmpty());

        QVERIFY(typeKeys(5));
        QTRY_COMPARE_WITH_TIMEOUT(item.property("XAyatanaLabel").toString(), u"5"_s, launchTimeout);
        QCOMPARE(tallyra.stop(), 0);
        QCOMPARE(storedTodayCount(), 5);
    }

    void moveToAWatcherThatAppearsLater()
    {
        QVERIFY(storeTodayCount(42));
        TallyraProcess tallyra;
        QVERIFY(tallyra.start({}, u"GNOME"_s));
        // Nothing hosts items yet: the tray icon waits for a tray, counting goes on.
        // Nothing shows when counting starts either, so type until a key-down counts.
        QTRY_VERIFY_WITH_TIMEOUT(typeKeys(1) && storedTodayCount() > 42, launchTimeout);
        const qint64 counted = storedTodayCount();

        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), launchTimeout);
        QDBusInterface item(
            watcher.firstItemService(), u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s);
        QCOMPARE(item.property("XAyatanaLabel").toString(), QString::number(counted));
        QCOMPARE(tallyra.stop(), 0);
    }

    void fallBackToTheTrayWhenTheWatcherGoes()
    {
        Trayer trayer;
        startTrayer(trayer.process);
        if (QTest::currentTestFailed())
            return;
        TallyraProcess tallyra;
        {
            FakeStatusNotifierWatcher watcher;
            QVERIFY(tallyra.start());
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), launchTimeout);
            QVERIFY(embeddedWindow().isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!embeddedWindow().isEmpty(), launchTimeout);
        QCOMPARE(tallyra.stop(), 0);
    }

    void signalsQuitThroughTheNormalPath_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsQuitThroughTheNormalPath()
    {
        QFETCH(int, signal);
        TallyraProcess tallyra;
        QVERIFY(tallyra.start());
        QTRY_VERIFY_WITH_TIMEOUT(typeKeys(1) && storedTodayCount() > 0, launchTimeout);
        ::kill(pid_t(tallyra.process.processId()), signal);
        QVERIFY(tallyra.process.waitForFinished(20000));
        QCOMPARE(tallyra.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tallyra.process.exitCode(), 0);
    }

    void xembedIconInTrayerFollowsTyping()
    {
        Trayer trayer;
        startTrayer(trayer.process);
        if (QTest::currentTestFailed())
            return;

        TallyraProcess tallyra;
        QVERIFY(tallyra.start());
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = embeddedWindow()).isEmpty(), launchTimeout);

        // Docked first, drawn a moment later: under load the first shot can precede the paint.
        QImage before;
        QTRY_VERIFY2_WITH_TIMEOUT(drawnPixels(before = windowShot(window, u"xembed-0.png"_s)) > 20,
            "the docked icon is blank", launchTimeout);
        QVERIFY(typeKeys(7));
        QTRY_COMPARE_WITH_TIMEOUT(storedTodayCount(), 7, launchTimeout);
        // The icon is redrawn with the new number.
        QTRY_VERIFY_WITH_TIMEOUT(windowShot(window, u"xembed-7.png"_s) != before, launchTimeout);

        QCOMPARE(tallyra.stop(), 0);
        QCOMPARE(storedTodayCount(), 7);
    }

private:
    static SniToolTip toolTipOf(QDBusInterface& item)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            item.service(), item.path(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        call << item.interface() << u"ToolTip"_s;
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(call);
        SniToolTip tip;
        if (reply.isValid())
            qvariant_cast<QDBusArgument>(reply.value().variant()) >> tip;
        return tip;
    }

    // A trayer panel that goes away with the test.
    struct Trayer {
        QProcess process;
        ~Trayer()
        {
            process.kill();
            process.waitForFinished();
        }
    };

    static void startTrayer(QProcess& trayer)
    {
        trayer.start(u"trayer"_s,
            { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
                u"--height"_s, u"24"_s, u"--SetDockType"_s, u"true"_s });
        QVERIFY(trayer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            runProgram(u"xwininfo"_s, { u"-root"_s, u"-tree"_s }).contains("\"panel\""),
            launchTimeout);
    }

    static QString introspect(const QString& service, const QString& path)
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
        const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call);
        return reply.isValid() ? reply.value() : QString();
    }

    static void quitThroughMenu(const QString& service, TallyraProcess& tallyra)
    {
        QDBusInterface menu(service, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s);
        QDBusMessage reply = menu.call(u"GetLayout"_s, 0, -1, QStringList());
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        DBusMenuLayoutItem root;
        qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> root;
        // The whole menu of a signed-out user with input access.
        QStringList labels;
        for (const auto& child : root.children)
            labels << child.properties.value(u"label"_s, u"---"_s).toString();
        QCOMPARE(labels,
            QStringList({ u"---"_s, u"Sign In with Google"_s, u"About Tallyra"_s, u"Settings"_s,
                u"---"_s, u"Quit..."_s }));
        int quitId = -1;
        for (const auto& child : root.children) {
            if (child.properties.value(u"label"_s).toString() == u"Quit..."_s)
                quitId = child.id;
        }
        QVERIFY2(quitId > 0, "no Quit... item in the exported menu");
        const auto quit = std::find_if(root.children.begin(), root.children.end(),
            [quitId](const DBusMenuLayoutItem& child) { return child.id == quitId; });
        QCOMPARE(qdbus_cast<DBusMenuShortcut>(quit->properties.value(u"shortcut"_s)),
            DBusMenuShortcut({ { u"Control"_s, u"Q"_s } }));

        menu.call(
            u"Event"_s, quitId, u"clicked"_s, QVariant::fromValue(QDBusVariant(QString())), 0u);
        QVERIFY(tallyra.process.waitForFinished(20000));
        QCOMPARE(tallyra.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tallyra.process.exitCode(), 0);
    }

    // Our window docked under trayer's panel window, found by its class.
    static QString embeddedWindow()
    {
        const QString tree
            = QString::fromUtf8(runProgram(u"xwininfo"_s, { u"-name"_s, u"panel"_s, u"-tree"_s }));
        static const QRegularExpression docked(uR"((0x[0-9a-f]+) .*\("tallyra" "tallyra"\))"_s);
        const auto match = docked.match(tree);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    static QImage windowShot(const QString& window, const QString& name)
    {
        const QString path = artifactPath(name);
        int status = -1;
        runProgram(u"import"_s, { u"-window"_s, window, path }, &status);
        return status == 0 ? QImage(path).convertToFormat(QImage::Format_RGB32) : QImage();
    }
};

QTEST_GUILESS_MAIN(TestPanelEndToEnd)
#include "test_panel_e2e.moc"
