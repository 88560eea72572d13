// SPDX-License-Identifier: GPL-3.0-or-later
// The panel menu in each state, what its items do, and when it is rebuilt.
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeSignInClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/RecordingApplication.h"
#include "support/RecordingWorkspace.h"
#include "support/ReplacedDefault.h"
#include "support/ScriptedAlerts.h"
#include "typing/KeyboardMonitor.h"
#include "ui/AccessibilityService.h"
#include "ui/MenuContentView.h"
#include "ui/WindowKeys.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const AuthUser withEmail { u"uid-1"_s, u"Ada"_s, u"ada@example.com"_s };
const AuthUser withoutEmail { u"uid-2"_s, u"Bob"_s, std::nullopt };

// One line per item: its text, "[icon]", the shortcut, "(disabled)"; a
// submenu's items follow its label after " > ", separated by " | ".
QString describe(const QAction* action)
{
    if (action->isSeparator())
        return u"---"_s;
    QString line = action->text();
    if (!action->icon().isNull())
        line += u" [icon]"_s;
    // toString() gives the portable form by default, so "Ctrl+Q" reads the same in every locale.
    if (!action->shortcut().isEmpty())
        line += u" ("_s + action->shortcut().toString() + u')';
    if (!action->isEnabled())
        line += u" (disabled)"_s;
    if (const QMenu* submenu = action->menu()) {
        QStringList items;
        for (const QAction* item : submenu->actions())
            items << describe(item);
        line += u" > "_s + items.join(u" | "_s);
    }
    return line;
}

// Keeps the menu's order with separators as lines of their own, so a position in the list is also
// the position in menu.actions().
QStringList describe(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions())
        lines << describe(action);
    return lines;
}

// Searches depth first and returns the first exact match, testing a submenu's label before its
// items. A null result is how the tests check that an entry is absent. The tests look an entry up
// again after a state change, since a rebuild may have replaced the action.
QAction* item(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = item(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

// This flag is how the tests recognise a settings window that has been raised.
bool staysOnTop(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

class TestMenuContentView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Access starts out granted, so a test that wants the "Enable Accessibility" item has to
        // revoke it first.
        m_world.emplace(QDateTime::currentDateTimeUtc(), u"Test-Host"_s);
        m_identity = std::make_unique<FakeIdentityClient>();
        m_application = std::make_unique<RecordingApplication>();
        m_workspace = std::make_unique<RecordingWorkspace>();
        // Set anew for every test, because dashboardOpensTheProjectsSite() changes it and
        // cleanup() does not put it back. The project id also decides the dashboard address the
        // tests expect.
        BackendConfiguration::configure(
            BackendOptions { u"demo-tallyra"_s, u"key"_s, u"client-id"_s, {} });
        // The content's own sync stays on its way: the cloud line says "Syncing…".
        m_server.emplace();
        m_server->hang();
        // The server must already be running here, since the store is given its address.
        m_store = FirestoreEmulator::storeAt(m_server->hostAndPort(), u"demo-tallyra"_s);
        m_installedStore.emplace(DocumentStore::processDefault(), *m_store);
    }
    void cleanup()
    {
        // The replacement was built on *m_store, so it goes before the store, and the store goes
        // before the server it was pointed at.
        m_installedStore.reset();
        m_store.reset();
        m_server.reset();
        m_workspace.reset();
        m_application.reset();
        m_identity.reset();
        m_world.reset();
    }

    void entriesInEachState_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<QStringList>("expected");
        // The same four entries end the menu in every state. The separator above them belongs to
        // the signed-in section: when signed out, "Sign In with Google" is followed directly by
        // "About Tallyra".
        const QStringList tail { u"About Tallyra"_s, u"Settings [icon]"_s, u"---"_s,
            u"Quit... (Ctrl+Q)"_s };
        QTest::newRow("trusted, signed out")
            << true << std::optional<AuthUser>()
            << QStringList { u"---"_s, u"Sign In with Google"_s } + tail;
        QTest::newRow("not trusted, signed out")
            << false << std::optional<AuthUser>()
            << QStringList { u"Enable Accessibility [icon]"_s, u"---"_s, u"Sign In with Google"_s }
                + tail;
        // The sync line stays at "Syncing…" because the server set up in init() never answers.
        QTest::newRow("trusted, signed in")
            << true << std::optional(withEmail)
            << QStringList { u"---"_s, u"User\nada@example.com > Sign Out | Dashboard"_s,
                   u"Syncing… (disabled)"_s, u"---"_s }
                + tail;
        QTest::newRow("trusted, signed in without an address")
            << true << std::optional(withoutEmail)
            << QStringList { u"---"_s, u"User\nNo email > Sign Out | Dashboard"_s,
                   u"Syncing… (disabled)"_s, u"---"_s }
                + tail;
        QTest::newRow("not trusted, signed in")
            << false << std::optional(withEmail)
            << QStringList { u"Enable Accessibility [icon]"_s, u"---"_s,
                   u"User\nada@example.com > Sign Out | Dashboard"_s, u"Syncing… (disabled)"_s,
                   u"---"_s }
                + tail;
    }

    void entriesInEachState()
    {
        QFETCH(bool, trusted);
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(QStringList, expected);
        // Access and user are both set before the content is built. The login state may arrive
        // later, so the menu is compared only once isLoggedIn() agrees with the row.
        m_world->keys.setSeesKeyDowns(trusted);
        m_identity->report(user);
        QMenu menu;
        MenuContentView content(&menu, {});
        QTRY_COMPARE(content.authManager()->isLoggedIn(), user.has_value());
        QCOMPARE(describe(menu), expected);
    }

    void accountItemShowsTwoLines_data()
    {
        // The last two colours of each palette are text and base: black on white for the light
        // row, white on black for the dark one. The settings icon test uses the same rows.
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QPalette(
            Qt::black, Qt::white, Qt::white, Qt::gray, Qt::gray, Qt::black, Qt::white);
        QTest::newRow("dark") << QPalette(
            Qt::white, Qt::black, Qt::black, Qt::gray, Qt::gray, Qt::white, Qt::black);
    }

    // "User" and the address as two lines of the account item, the address
    // the larger one, in the theme's text colour (dark menus too).
    void accountItemShowsTwoLines()
    {
        QFETCH(QPalette, palette);
        m_identity->report(withEmail);
        QMenu menu;
        menu.setPalette(palette);
        MenuContentView content(&menu, {});
        // "Sign Out" sits in the account item's submenu, so finding it shows that the signed-in
        // section is built. With access granted, the separator is at 0 and the account item at 1.
        QTRY_VERIFY(item(menu, u"Sign Out"_s));
        QAction* account = menu.actions().at(1);
        QVERIFY(account->menu());
        const QRect accountRect = menu.actionGeometry(account);
        const QRect aboutRect = menu.actionGeometry(item(menu, u"About Tallyra"_s));
        // Two plain rows less 4 pixels of slack: if "About Tallyra" were 22 pixels high, the
        // account item would need at least 40.
        QVERIFY2(accountRect.height() >= 2 * aboutRect.height() - 4,
            qPrintable(u"%1 vs %2"_s.arg(accountRect.height()).arg(aboutRect.height())));
        const QImage picture = menu.grab(accountRect).toImage();
        const QColor text = palette.color(QPalette::Text);
        int inText = 0;
        // Counts only the lower half, so the "User" line above cannot satisfy the check. Only
        // exact matches count, which leaves out the blended edges of the letters.
        for (int y = picture.height() / 2; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inText += picture.pixelColor(x, y) == text ? 1 : 0;
        QVERIFY2(inText > 20, "the address is not drawn in the text colour below the first line");
    }

    // The gear follows the menu's text colour: dark on light menus, light on dark ones.
    void settingsIconIsDrawnInTheMenuTextColour_data() { accountItemShowsTwoLines_data(); }

    void settingsIconIsDrawnInTheMenuTextColour()
    {
        QFETCH(QPalette, palette);
        QMenu menu;
        menu.setPalette(palette);
        MenuContentView content(&menu, {});
        const QImage icon = item(menu, u"Settings"_s)->icon().pixmap(16, 16).toImage();
        int inText = 0;
        int other = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                // Partly transparent edge pixels are skipped. Every opaque pixel must have the
                // text colour, and more than 30 must exist, so an empty icon fails too.
                if (pixel.alpha() == 255)
                    (pixel.rgb() == palette.color(QPalette::Text).rgb() ? inText : other) += 1;
            }
        }
        QVERIFY2(inText > 30 && other == 0, qPrintable(u"%1 %2"_s.arg(inText).arg(other)));
    }

    void inputAccessIconIsAWhiteMarkOnARedDisc()
    {
        // Revoked before the content is built, so that the item is there to be found.
        m_world->keys.setSeesKeyDowns(false);
        QMenu menu;
        MenuContentView content(&menu, {});
        const QImage icon = item(menu, u"Enable Accessibility"_s)->icon().pixmap(16, 16).toImage();
        QCOMPARE(icon.size(), QSize(16, 16));
        // A 12 x 12 disc centred in 16 x 16 covers 2 to 13 both ways. (4, 8) is on the disc left
        // of the mark and (8, 6) is on the mark itself. The red is checked with some tolerance,
        // the white exactly.
        const QColor disc = icon.pixelColor(4, 8);
        QVERIFY2(
            disc.red() > 180 && disc.green() < 80 && disc.blue() < 90, qPrintable(disc.name()));
        QCOMPARE(icon.pixelColor(8, 6), QColor(Qt::white));
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0); // padding around the 12 x 12 disc
    }

    void accountSectionFollowsSignInAndOut()
    {
        QMenu menu;
        MenuContentView content(&menu, {});
        QVERIFY(item(menu, u"Sign In with Google"_s));
        m_identity->report(withEmail);
        QTRY_VERIFY(item(menu, u"Sign Out"_s));
        QVERIFY(!item(menu, u"Sign In with Google"_s));

        // The call count is checked right after the trigger, but the menu's return to the
        // signed-out section is waited for.
        item(menu, u"Sign Out"_s)->trigger(); // at once, no confirmation
        QCOMPARE(m_identity->signOutCalls, 1);
        QTRY_VERIFY(item(menu, u"Sign In with Google"_s));
        QVERIFY(!item(menu, u"Sign Out"_s));
    }

    void signInPresentsOnTheFirstWindow()
    {
        FakeSignInClient signIn;
        QWidget window;
        m_application->windowList = { &window };
        QMenu menu;
        MenuContentView content(&menu, {});
        item(menu, u"Sign In with Google"_s)->trigger();
        // Triggering the item must start the sign-in within the call; the client then holds the
        // window it was presented on.
        QVERIFY(signIn.isPending());
        QCOMPARE(signIn.presentedOn.size(), 1);
        QCOMPARE(signIn.presentedOn.first().data(), &window);
    }

    void dashboardOpensTheProjectsSite()
    {
        m_identity->report(withEmail);
        QMenu menu;
        MenuContentView content(&menu, {});
        QTRY_VERIFY(item(menu, u"Dashboard"_s));
        item(menu, u"Dashboard"_s)->trigger();
        QCOMPARE(m_workspace->opened,
            QList<QUrl>({ QUrl(u"https://demo-tallyra.web.app/dashboard"_s) }));

        // Put into the address as it is, this id would make evil.example the host and push the
        // rest into the path and query. The address is empty instead. The menu was built earlier,
        // so the second trigger also shows that the address is worked out on use.
        BackendConfiguration::configure(BackendOptions { u"evil.example/x?"_s, {}, {}, {} });
        QCOMPARE(MenuContentView::dashboardURL(), QString());
        item(menu, u"Dashboard"_s)->trigger(); // nothing configured: nothing happens
        QCOMPARE(m_workspace->opened.size(), 1);
    }

    void dashboardAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QUrl>("expected");
        // Accepted are https addresses with a host, no user info and exactly the path /dashboard;
        // a query is kept. Everything else gives an empty QUrl, which the rows below try one
        // departure at a time.
        QTest::newRow("https, /dashboard") << u"https://tallyra.example/dashboard"_s
                                           << QUrl(u"https://tallyra.example/dashboard"_s);
        QTest::newRow("with a query") << u"https://tallyra.example/dashboard?days=7"_s
                                      << QUrl(u"https://tallyra.example/dashboard?days=7"_s);
        QTest::newRow("http") << u"http://tallyra.example/dashboard"_s << QUrl();
        QTest::newRow("another path") << u"https://tallyra.example/admin"_s << QUrl();
        QTest::newRow("a path below") << u"https://tallyra.example/dashboard/x"_s << QUrl();
        QTest::newRow("no host") << u"https:///dashboard"_s << QUrl();
        QTest::newRow("user info") << u"https://me@tallyra.example/dashboard"_s << QUrl();
        QTest::newRow("relative") << u"/dashboard"_s << QUrl();
        QTest::newRow("not a URL") << u"https://tallyra example/dashboard"_s << QUrl();
        QTest::newRow("empty") << QString() << QUrl();
    }

    void dashboardAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QUrl, expected);
        QCOMPARE(MenuContentView::dashboardAddress(configured), expected);
    }

    // Ctrl+Q, shown beside "Quit...", quits while the menu is open.
    void quitKeyQuitsFromTheOpenMenu()
    {
        // Created before the menu, so it is in place when the key arrives and outlives the menu.
        const WindowKeys::QuitKey quitKey;
        QMenu menu;
        MenuContentView content(&menu, {});
        menu.popup(QPoint(10, 10));
        // The key is sent only once the menu is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
        // Looks for the call among any others, as only the quitting matters here.
        QVERIFY(m_application->calls.contains(u"terminate"_s));
        menu.close();
    }

    void aboutActivatesBeforeAndAfterThePanel()
    {
        QMenu menu;
        MenuContentView content(&menu, {});
        item(menu, u"About Tallyra"_s)->trigger();
        QCOMPARE(m_application->calls, QStringList({ u"activate"_s, u"about"_s, u"activate"_s }));
    }

    // The link opens the window only after the pre-action's raise found
    // nothing; the delayed raise reaches it.
    void settingsActivatesOpensAndRaisesLater()
    {
        QStringList steps;
        // The application's calls and the link write to one list, which makes their order relative
        // to each other visible.
        m_application->onCall = [&steps](const QString& call) { steps << call; };
        std::unique_ptr<QWidget> window;
        QMenu menu;
        MenuContentView content(&menu, [&] {
            steps << u"link"_s;
            window = std::make_unique<QWidget>();
            window->setWindowTitle(u"Settings"_s);
            window->show();
            m_application->windowList = { window.get() };
        });
        // Started before the trigger, so the time measured covers the whole delay before the
        // raise.
        QElapsedTimer clock;
        clock.start();
        item(menu, u"Settings"_s)->trigger();
        // Checked before the event loop runs again: the window is open, but not raised yet.
        QCOMPARE(steps, QStringList({ u"activate"_s, u"link"_s }));
        QVERIFY(window);
        QVERIFY(!staysOnTop(*window));
        QTRY_VERIFY(staysOnTop(*window));
        QVERIFY(clock.elapsed() >= 100);
        // Changing the flags of a visible QWidget hides it, so the raise has to show it again. The
        // native window's flags are checked too, since the widget's flags alone would not prove
        // that the change got through.
        QVERIFY(window->isVisible());
        QVERIFY(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void olderSettingsItemOpensActivatesAndRaisesLater()
    {
        // Has to be set before the content is built, because it decides which settings item the
        // menu gets. This one has no icon and runs the link before activating, the reverse of the
        // other.
        m_application->settingsLink = false;
        QStringList steps;
        m_application->onCall = [&steps](const QString& call) { steps << call; };
        QWidget window;
        window.setWindowTitle(u"Settings"_s);
        m_application->windowList = { &window };
        QMenu menu;
        MenuContentView content(&menu, [&steps] { steps << u"link"_s; });
        // Signed out with access granted, the lines are separator, sign-in, about and settings,
        // hence 3.
        QCOMPARE(describe(menu).at(3), u"Settings"_s); // no icon
        item(menu, u"Settings"_s)->trigger();
        QCOMPARE(steps, QStringList({ u"link"_s, u"activate"_s }));
        // The window was in the list from the start, so only the delay can explain that it is not
        // raised yet.
        QVERIFY(!staysOnTop(window));
        QTRY_VERIFY(staysOnTop(window));
    }

    void raisesOnlyTheFirstWindowTitledExactlySettings()
    {
        QWidget ellipsis;
        ellipsis.setWindowTitle(u"Settings…"_s);
        QWidget lower;
        lower.setWindowTitle(u"settings"_s);
        QWidget first;
        first.setWindowTitle(u"Settings"_s);
        QWidget second;
        second.setWindowTitle(u"Settings"_s);
        // The near matches stand before the right window, so a search by prefix or without regard
        // to case would raise the wrong one. The second "Settings" shows that the search stops at
        // the first hit.
        m_application->windowList = { &ellipsis, &lower, &first, &second };
        MenuContentView::raiseSettingsWindow();
        QVERIFY(!staysOnTop(ellipsis));
        QVERIFY(!staysOnTop(lower));
        QVERIFY(staysOnTop(first));
        QVERIFY(!staysOnTop(second));
        QVERIFY(m_application->calls.isEmpty()); // raising does not activate

        m_application->windowList = {};
        MenuContentView::raiseSettingsWindow(); // nothing to raise: nothing happens
    }

    void quitTerminates()
    {
        QMenu menu;
        MenuContentView content(&menu, {});
        item(menu, u"Quit..."_s)->trigger();
        // Terminating is the only call: despite the dots in its label, the item asks for no
        // confirmation.
        QCOMPARE(m_application->calls, QStringList({ u"terminate"_s }));
    }

    void enableAccessibilityShowsTheGuide()
    {
        m_world->keys.setSeesKeyDowns(false);
        // Must exist before the item is triggered, to catch the alert. The title is waited for,
        // since the alert may come after trigger() has returned.
        ScriptedAlerts alerts({ 1 });
        QMenu menu;
        MenuContentView content(&menu, {});
        item(menu, u"Enable Accessibility"_s)->trigger();
        QTRY_COMPARE(alerts.titles(), QStringList({ u"Enable Keyboard Monitoring"_s }));
    }

    // Trust is asked again at each showing and while open; a key-down while
    // the menu is closed costs no check and changes no item.
    void rebuiltWhenShownAndWhileOpen()
    {
        QMenu menu;
        MenuContentView content(&menu, {});
        QVERIFY(!item(menu, u"Enable Accessibility"_s));
        m_world->keys.setSeesKeyDowns(false);
        // The baseline is taken after access is revoked and before any key, so the later figures
        // count from here.
        const int checks = m_world->keys.accessChecks();
        const QList<QAction*> before = menu.actions();
        // The typing is still counted with the menu closed, 3 presses for 3. The action pointers
        // are compared, so even a rebuild into equal looking items would be noticed.
        m_world->keys.press(3);
        QCOMPARE(content.keyboardMonitor()->currentRecord().dailyCount(), 3);
        QCOMPARE(m_world->keys.accessChecks(), checks);
        QCOMPARE(menu.actions(), before);

        menu.popup(QPoint(10, 10));
        QVERIFY(item(menu, u"Enable Accessibility"_s)); // revoked: shown at this showing
        const QList<QAction*> shown = menu.actions();
        m_world->keys.press();
        // One check for the showing and one for the key-down while open.
        QCOMPARE(m_world->keys.accessChecks(), checks + 2);
        QCOMPARE(menu.actions(), shown); // nothing changed: the items stay

        m_world->keys.setSeesKeyDowns(true);
        // The key-down makes the open menu ask again, and the item goes without the menu being
        // closed and reopened.
        m_world->keys.press(); // granted while open
        QVERIFY(!item(menu, u"Enable Accessibility"_s));
        menu.hide();
        m_world->keys.press();
        // The third check is the key-down that found access granted; the one after hide() adds
        // none.
        QCOMPARE(m_world->keys.accessChecks(), checks + 3);
    }

    void ownsItsObjects()
    {
        QMenu menu;
        MenuContentView content(&menu, {});
        QVERIFY(content.authManager());
        QVERIFY(content.accessibilityService());
        QVERIFY(content.keyboardMonitor());
        // Building the content is enough to start monitoring; nothing here calls a start method.
        QVERIFY(content.keyboardMonitor()->isMonitoring());
        QCOMPARE(content.accessibilityService()->accessibilityGuideKey(),
            u"hasShownAccessibilityGuide"_s);
    }

private:
    // Optionals and unique pointers let init() and cleanup() create and destroy these in a chosen
    // order. The declaration order matches init(), so the members would also be destroyed in the
    // right order on their own.
    std::optional<MonitorStandIns> m_world;
    std::unique_ptr<FakeIdentityClient> m_identity;
    std::unique_ptr<RecordingApplication> m_application;
    std::unique_ptr<RecordingWorkspace> m_workspace;
    std::optional<FakeHttpServer> m_server;
    std::unique_ptr<DocumentStore> m_store;
    std::optional<ReplacedDefault<DocumentStore>> m_installedStore;
};

QTEST_MAIN(TestMenuContentView)
#include "test_menu_content_view.moc"
