// SPDX-License-Identifier: GPL-3.0-or-later
// The whole shell in this process on a private X display and session bus,
// with the identity client faked: the menu as a panel host reads it over
// D-Bus, following sign-in and sign-out, and the QMenu opened from the icon
// docked in trayer, looked at in a screenshot.
#include "app/MenuBarExtra.h"
#include "app/SettingsScene.h"
#include "app/TallyraApp.h"
#include "app/panel/DBusTypes.h"
#include "app/panel/PanelItem.h"
#include "platform/application/Application.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeKeyEventMonitor.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/ReplacedDefault.h"
#include "support/ScriptedAlerts.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"
#include "ui/WidgetApplication.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Each test builds a TallyraApp, waits for its panel item to appear, and then drives the menu from
// outside. With a fake status notifier watcher the item is reached over D-Bus, and Host reads and
// clicks the exported menu; with trayer running instead, xdotool clicks the docked icon and the
// QMenu itself is examined. Host and menu share one thread, so the waits have to keep the event
// loop turning. The fakes are declared before the app, so they are in place when it is built and
// outlive it.
constexpr int appearTimeout = 20000;
const AuthUser ada { u"uid-ada"_s, u"Ada"_s, u"ada@example.com"_s };

// One line per exported item: its label or "---", "[icon]" when it has
// icon data or a theme icon, and its children after " > ".
QString describe(const DBusMenuLayoutItem& item)
{
    if (item.properties.value(u"type"_s).toString() == u"separator"_s)
        return u"---"_s;
    QString line = item.properties.value(u"label"_s).toString();
    if (!item.properties.value(u"icon-data"_s).toByteArray().isEmpty()
        || !item.properties.value(u"icon-name"_s).toString().isEmpty())
        line += u" [icon]"_s;
    if (!item.children.isEmpty()) {
        QStringList children;
        for (const auto& child : item.children)
            children << describe(child);
        line += u" > "_s + children.join(u" | "_s);
    }
    return line;
}

// Searches depth first, so an entry in a submenu is found without opening that submenu. The label
// must match exactly, and the first match wins. The pointer leads into the tree passed in and is
// valid only as long as that tree; nullptr means no such label.
const DBusMenuLayoutItem* find(const DBusMenuLayoutItem& parent, const QString& label)
{
    for (const auto& child : parent.children) {
        if (child.properties.value(u"label"_s).toString() == label)
            return &child;
        if (const auto* inner = find(child, label))
            return inner;
    }
    return nullptr;
}

// The pictures go into the build tree, so they can still be looked at after the run. mkpath() also
// succeeds when the directory is already there.
QString artifactPath(const QString& name)
{
    const QString dir = TestEnvironment::binaryPath(u"test-artifacts"_s);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// A panel host on a connection of its own; it answers through this thread's
// event loop, so calls wait without blocking it.
class Host final {
public:
    explicit Host(const QString& service)
        : m_service(service)
    {
    }
    // Connections are kept by name, and asking for a name in use returns the existing one.
    // Dropping the name gives the next test's Host a fresh connection; two Hosts at once would
    // share one.
    ~Host() { QDBusConnection::disconnectFromBus(u"menu-host"_s); }
    Q_DISABLE_COPY_MOVE(Host)

    template <typename... Args> QDBusMessage call(const QString& method, Args... args)
    {
        // The D-Bus signature follows from the C++ types of the arguments, so callers must pass
        // exactly what the method expects: Event takes an int, a string, a variant and an unsigned
        // timestamp, which is why they write 0u and wrap the data in QDBusVariant.
        auto message = QDBusMessage::createMethodCall(
            m_service, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, method);
        (message << ... << QVariant::fromValue(args));
        QDBusPendingCall pending = m_bus.asyncCall(message);
        // After ten seconds without an answer the caller gets an invalid message, which open()
        // turns into an empty layout.
        if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
            return {};
        return pending.reply();
    }

    // What a host does before it draws the menu: AboutToShow, then the layout.
    DBusMenuLayoutItem open()
    {
        call(u"AboutToShow"_s, 0);
        // Parent 0 is the root, depth -1 asks for all levels, and the empty list asks for all
        // properties. The reply holds the revision first and the layout second, hence at(1) below.
        const QDBusMessage reply = call(u"GetLayout"_s, 0, -1, QStringList());
        DBusMenuLayoutItem root;
        if (reply.type() == QDBusMessage::ReplyMessage)
            qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> root;
        return root;
    }

    // Each call fetches the layout anew, so QTRY_COMPARE on it sees the menu change between tries.
    QStringList lines()
    {
        QStringList lines;
        for (const auto& item : open().children)
            lines << describe(item);
        return lines;
    }

    // Looks the label up in a fresh layout, because the event needs the item's current id, and
    // then reports the menu closed as a host would. root has to stay in scope while item points
    // into it. A missing label fails the test but returns only from this method.
    void click(const QString& label)
    {
        const DBusMenuLayoutItem root = open();
        const auto* item = find(root, label);
        QVERIFY2(item, qPrintable(label));
        call(u"Event"_s, item->id, u"clicked"_s, QDBusVariant(QString()), 0u);
        call(u"Event"_s, 0, u"closed"_s, QDBusVariant(QString()), 0u);
    }

private:
    QDBusConnection m_bus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"menu-host"_s);
    QString m_service;
};

QWidget* settingsWindow()
{
    // Only visible windows count, so one that is closed but still exists is not taken for an open
    // one. Callers ask again at each try instead of keeping the pointer.
    for (QObject* window : Application::current().windows()) {
        auto* widget = qobject_cast<QWidget*>(window);
        if (widget && widget->isVisible() && widget->windowTitle() == u"Settings"_s)
            return widget;
    }
    return nullptr;
}

} // namespace

class TestMenuEndToEnd final : public QObject {
    Q_OBJECT

private:
    WidgetApplication m_application;
    // Holds a reference to m_application, so it must be declared after it; members are destroyed
    // in reverse order, and this one goes first.
    ReplacedDefault<Application> m_installed { Application::processDefault(), m_application };

private Q_SLOTS:
    // Runs once before the first test, since Qt must know the menu and tooltip types before they
    // travel in D-Bus messages.
    void initTestCase() { registerPanelDBusTypes(); }

    void hostReadsTheMenuAndFollowsTheAccount()
    {
        FakeIdentityClient identity;
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRunning());
        TallyraApp tallyra;
        tallyra.buildScenes();
        // The item registers with the watcher some time after the scenes are built, and Host needs
        // its service name.
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), appearTimeout);
        Host host(watcher.firstItemService());

        const QStringList tail { u"About Tallyra"_s, u"Settings [icon]"_s, u"---"_s, u"Quit..."_s };
        QCOMPARE(host.lines(), QStringList({ u"---"_s, u"Sign In with Google"_s }) + tail);

        identity.report(ada);
        // Under the account, where the cloud copy stands (here no backend is
        // configured, so the line changes as the sync tries).
        const auto withoutCloudLine = [&] {
            // Drops the third line only if it is the cloud line; "ync" matches both "Sync" and
            // "sync". When that line is absent, the third line is the separator and stays.
            QStringList lines = host.lines();
            if (lines.size() > 2 && lines.at(2).contains(u"ync"_s))
                lines.removeAt(2);
            return lines;
        };
        QTRY_COMPARE(withoutCloudLine(),
            QStringList({ u"---"_s, u"User ada@example.com > Sign Out | Dashboard"_s, u"---"_s })
                + tail);
        // The filter above would hide a missing cloud line, so this checks that there is exactly
        // one line more without it. The two sizes come from separate reads, which is why the
        // comparison is retried.
        QTRY_COMPARE(host.lines().size(), withoutCloudLine().size() + 1);

        host.click(u"Sign Out"_s);
        QTRY_COMPARE(identity.signOutCalls, 1);
        QTRY_COMPARE(host.lines(), QStringList({ u"---"_s, u"Sign In with Google"_s }) + tail);

        // The settings scene opens its window and the delayed raise keeps it on top.
        host.click(u"Settings"_s);
        QTRY_VERIFY(settingsWindow());
        QTRY_VERIFY(settingsWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(settingsWindow() == tallyra.settingsScene()->window());
        tallyra.settingsScene()->window()->close();
    }

    // Without input access the host shows the prompt first and the tooltip
    // says what is missing.
    void withoutInputAccessThePromptAndTooltipSaySo()
    {
        FakeKeyEventMonitor keys;
        // Set before the app is built, so that it finds no input access from the start.
        keys.setSeesKeyDowns(false);
        FakeIdentityClient identity;
        FakeStatusNotifierWatcher watcher;
        TallyraApp tallyra;
        tallyra.buildScenes();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), appearTimeout);
        Host host(watcher.firstItemService());
        QCOMPARE(host.lines().mid(0, 3),
            QStringList({ u"Enable Accessibility [icon]"_s, u"---"_s, u"Sign In with Google"_s }));

        QDBusMessage get = QDBusMessage::createMethodCall(watcher.firstItemService(),
            u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.kde.StatusNotifierItem"_s << u"ToolTip"_s;
        // Sent without blocking and then polled, which keeps this thread's event loop free to
        // answer for the item.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(get);
        QTRY_VERIFY(pending.isFinished());
        const QDBusPendingReply<QDBusVariant> reply = pending;
        SniToolTip tip;
        // The property arrives wrapped in a variant, and its structure stays packed in a
        // QDBusArgument until it is read out here.
        qvariant_cast<QDBusArgument>(reply.value().variant()) >> tip;
        QVERIFY2(
            tip.description.contains(u"Input access is needed"_s), qPrintable(tip.description));

        // In place before the click that brings up the alert; the recorded title then shows which
        // action ran.
        ScriptedAlerts alerts({ 1 });
        host.click(u"Enable Accessibility"_s);
        QTRY_COMPARE(alerts.titles(), QStringList({ u"Enable Keyboard Monitoring"_s }));
    }

    // Typing changes the label, not the menu: a closed menu sends no
    // LayoutUpdated.
    void typingSendsNoLayoutUpdates()
    {
        FakeIdentityClient identity;
        FakeStatusNotifierWatcher watcher;
        TallyraApp tallyra;
        tallyra.buildScenes();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.firstItemService().isEmpty(), appearTimeout);
        Host host(watcher.firstItemService());
        // Opening the menu and reporting it closed puts it into the state under test, a menu a
        // host has already read once.
        host.open();
        host.call(u"Event"_s, 0, u"closed"_s, QDBusVariant(QString()), 0u);
        QTest::qWait(200); // the layout updates of the first build go out

        QDBusConnection listener
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"listener"_s);
        const auto disconnect
            = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"listener"_s); });
        // The D-Bus signal is forwarded to this object's own signal so that QSignalSpy can count
        // it. The spy is connected only after the wait above, so updates from the first build are
        // not counted.
        QSignalSpy updates(this, &TestMenuEndToEnd::layoutUpdated);
        QVERIFY(listener.connect(watcher.firstItemService(), u"/MenuBar"_s,
            u"com.canonical.dbusmenu"_s, u"LayoutUpdated"_s, this, SIGNAL(layoutUpdated())));
        // The count is taken relative to what is already there, since earlier typing may have been
        // stored. Seeing it rise by three proves that the keys arrived; otherwise the absence of
        // updates would prove nothing.
        const qint64 before = tallyra.menuBarExtra()->panelItem()->count();
        xdotool(u"xdotool key --delay 30 x x x"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            tallyra.menuBarExtra()->panelItem()->count(), before + 3, appearTimeout);
        QTest::qWait(300); // no layout update follows
        QCOMPARE(updates.size(), 0);
    }

    void menuFromTheIconDockedInTrayer_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<QString>("first");
        // The widget's text has a line break between "User" and the address, where the exported
        // label has a space.
        QTest::newRow("signed in") << true << std::optional(ada) << u"User\nada@example.com"_s;
        QTest::newRow("no input access")
            << false << std::optional<AuthUser>() << u"Enable Accessibility"_s;
    }

    void menuFromTheIconDockedInTrayer()
    {
        QFETCH(bool, trusted);
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(QString, first);
        // Filled only in the row without access; the signed-in row runs without this fake.
        std::optional<FakeKeyEventMonitor> keys;
        if (!trusted)
            keys.emplace().setSeesKeyDowns(false);
        QProcess trayer;
        trayer.start(u"trayer"_s,
            { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
                u"--height"_s, u"24"_s, u"--SetDockType"_s, u"true"_s });
        QVERIFY(trayer.waitForStarted());
        // Ends trayer on every way out, including a failed check. It is declared before the app,
        // so the app is destroyed while the tray still exists.
        const auto stopTrayer = qScopeGuard([&trayer] {
            trayer.kill();
            trayer.waitForFinished();
        });
        FakeIdentityClient identity(user);
        TallyraApp tallyra;
        tallyra.buildScenes();
        PanelItem* item = tallyra.menuBarExtra()->panelItem();
        // No fake watcher runs in this test, so the item is expected to dock in the XEmbed tray
        // that trayer provides.
        QTRY_COMPARE_WITH_TIMEOUT(item->form(), PanelItem::Form::xembed, appearTimeout);
        auto* icon = item->findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        QTRY_VERIFY_WITH_TIMEOUT(
            icon->geometry().isValid() && icon->geometry().y() >= 0 && icon->geometry().width() > 0,
            appearTimeout);
        QMenu* menu = tallyra.menuBarExtra()->menu();
        // Signed in, a separator comes first and the account entry is at index 1; without input
        // access the prompt is at index 0 and the separator at 1.
        QTRY_COMPARE(menu->actions().value(trusted ? 1 : 0)->text(), first);

        // trayer may still move the icon as it docks: click where it is now
        // until the menu opens.
        const auto clickIcon = [icon] {
            const QPoint centre = icon->geometry().center();
            xdotool(u"xdotool mousemove %1 %2 sleep 0.2 click 1"_s.arg(centre.x()).arg(centre.y()));
        };
        // At most five clicks with two seconds each. It stops as soon as the menu shows, so no
        // further click lands on an open menu.
        for (int attempt = 0; attempt < 5; ++attempt) {
            clickIcon();
            if (QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
                break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), appearTimeout);
        // QMenu can collapse a separator at the top of a menu, and a hidden action has an empty
        // rectangle. The index is the reverse of the one used for the text above.
        QVERIFY2(!menu->actionGeometry(menu->actions().value(trusted ? 0 : 1)).isEmpty(),
            "the first separator is drawn");
        QRect shown = menu->geometry();
        // Only the signed-in row has a submenu at index 1; in the other row that entry is the
        // separator, and this block is skipped.
        if (QMenu* account = menu->actions().at(1)->menu()) {
            // The account's submenu open too, so the picture shows every item.
            const QPoint over
                = menu->mapToGlobal(menu->actionGeometry(menu->actions().at(1)).center());
            xdotool(u"xdotool mousemove %1 %2"_s.arg(over.x()).arg(over.y()));
            QTRY_VERIFY_WITH_TIMEOUT(account->isVisible(), appearTimeout);
            shown = shown.united(account->geometry());
        }
        QTest::qWait(300); // the menus are drawn before the picture

        // Leaves a margin around the menus, wider at the top: 200x100 at (800, 24) becomes 208x116
        // at (796, 12). A corner pushed off the screen is set back to 0 when the crop is written
        // below.
        shown.adjust(-4, -12, 4, 4);
        // The row's name becomes part of the file name, as in menu-in-trayer-signed-in.png, so the
        // rows do not overwrite each other's picture.
        const QString path = artifactPath(u"menu-in-trayer-%1.png"_s.arg(
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        // ImageMagick's import captures the root window, so the picture shows what is on the
        // display and not what the widgets would paint by themselves.
        QProcess import;
        import.start(u"import"_s,
            { u"-window"_s, u"root"_s, u"-crop"_s,
                u"%1x%2+%3+%4"_s.arg(shown.width())
                    .arg(shown.height())
                    .arg(std::max(0, shown.x()))
                    .arg(std::max(0, shown.y())),
                path });
        QVERIFY(import.waitForFinished(20000));
        QCOMPARE(import.exitCode(), 0);
        // An image that is missing or cannot be decoded loads as null, which the exit code alone
        // might not reveal.
        QVERIFY(!QImage(path).isNull());
        menu->hide();
    }

Q_SIGNALS:
    void layoutUpdated();
};

// Creates a QApplication before the test object, which the widgets and the WidgetApplication
// member need; the guiless variant would not do.
QTEST_MAIN(TestMenuEndToEnd)
#include "test_menu_e2e.moc"
