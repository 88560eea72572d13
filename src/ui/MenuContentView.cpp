// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MenuContentView.h"

#include "base/ApplicationProperties.h"
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "platform/application/Application.h"
#include "platform/workspace/Workspace.h"
#include "typing/KeyboardMonitor.h"
#include "typing/SyncState.h"
#include "typing/TypingSession.h"
#include "ui/AccessibilityService.h"
#include "ui/DeferredIcon.h"
#include "ui/PreActionButtonStyle.h"
#include "ui/SettingsView.h"
#include "ui/SyncStateText.h"
#include "ui/TwoLineMenuStyle.h"
#include "ui/ViewStyle.h"
#include "ui/WindowKeys.h"
#include "ui/WindowStacking.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;
using Command = MenuEntry::Command;

namespace {

// Turns the state of input access, sign-in and cloud sync into a menu and carries out what the
// user picks. entries() describes the wanted menu as plain values; rebuild() compares them with
// the last ones shown and, on a difference, replaces the actions through populate() and
// makeAction(). A triggered item goes to run(), except the settings link, which calls the function
// handed to the constructor. Sign-in and sync changes rebuild at any time, monitor changes only
// while the menu is open.
MenuEntry action(const QString& text, Command command, const QString& iconPath = {})
{
    MenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.iconPath = iconPath;
    return entry;
}

// No user, a user without an email and an empty email all give the placeholder, so the account
// entry always has a second line.
QString emailOrPlaceholder(const std::optional<AuthUser>& user)
{
    if (user && user->email && !user->email->isEmpty())
        return *user->email;
    return MenuContentView::tr("No email");
}

void scheduleRaise()
{
    // The timer's context is the application object and the target is static, so the raise still
    // happens if the view is destroyed during the delay.
    QTimer::singleShot(MenuContentView::settingsRaiseDelay, QCoreApplication::instance(),
        &MenuContentView::raiseSettingsWindow);
}

} // namespace

MenuContentView::MenuContentView(QMenu* menu, SettingsLink settingsLink, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_settingsLink(std::move(settingsLink))
    , m_authManager(new AuthManager(this))
    , m_keyboardMonitor(
          std::make_unique<KeyboardMonitor>(KeyboardMonitor::Over { TypingSession::shared() }))
    , m_accessibilityService(new AccessibilityService(this))
    , m_menuStyle(std::make_unique<TwoLineMenuStyle>())
{
    // setStyle() does not take ownership: the view keeps the style alive and takes it off the menu
    // in its destructor.
    m_menu->setStyle(m_menuStyle.get());
    // The menu begins with a separator even when no input-access item is above it.
    m_menu->setSeparatorsCollapsible(false);
    observe();
    rebuild();
}

MenuContentView::~MenuContentView()
{
    // The menu may be gone already; it must not keep a style that goes now.
    if (m_menu)
        m_menu->setStyle(nullptr);
}

void MenuContentView::observe()
{
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // The rebuild at opening picks up the monitor changes skipped while closed, and the
        // input-access state, which has no signal connected here.
        m_open = true;
        rebuild();
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] { m_open = false; });
    connect(m_authManager, &AuthManager::isLoggedInChanged, this, &MenuContentView::rebuild);
    connect(m_authManager, &AuthManager::currentUserChanged, this, &MenuContentView::rebuild);
    // The cloud state changes a few times per write: the menu follows it even
    // while closed, so the exported menu is never behind.
    connect(
        &SyncStateBoard::current(), &SyncStateBoard::stateChanged, this, &MenuContentView::rebuild);
    // Every counted key-down changes the monitor: only an open menu follows it.
    KeyboardMonitor* monitor = m_keyboardMonitor.get();
    connect(
        monitor, &KeyboardMonitor::currentRecordChanged, this, &MenuContentView::onMonitorChange);
    connect(
        monitor, &KeyboardMonitor::isMonitoringChanged, this, &MenuContentView::onMonitorChange);
    connect(monitor, &KeyboardMonitor::syncStatusChanged, this, &MenuContentView::onMonitorChange);
    connect(monitor, &KeyboardMonitor::errorChanged, this, &MenuContentView::onMonitorChange);
}

void MenuContentView::onMonitorChange()
{
    if (m_open)
        rebuild();
}

// Reads the current state and changes nothing. With input access granted and nobody signed in, the
// result is a separator, Sign In, About, Settings, a separator and Quit.
QList<MenuEntry> MenuContentView::entries() const
{
    QList<MenuEntry> entries;
    if (!m_accessibilityService->isAccessibilityTrusted())
        entries << action(tr("Enable Accessibility"), Command::requestAccessibilityPermission,
            inputAccessIconPath());
    entries << MenuEntry::separator();

    if (m_authManager->isLoggedIn()) {
        MenuEntry account;
        account.kind = MenuEntry::Kind::submenu;
        account.text = tr("User");
        account.detail = emailOrPlaceholder(m_authManager->currentUser());
        account.children << action(tr("Sign Out"), Command::signOut)
                         << action(tr("Dashboard"), Command::openDashboard);
        entries << account;
        if (const QString state = SyncStateText::current(); !state.isEmpty()) {
            // A line to read, not to choose: it is disabled and its command does nothing in run().
            MenuEntry line = action(state, Command::none);
            line.enabled = false;
            entries << line;
        }
        entries << MenuEntry::separator();
    } else {
        entries << action(tr("Sign In with Google"), Command::signInWithGoogle);
    }

    entries << action(tr("About Tallyra"), Command::showAboutPanel);
    if (Application::current().hasSettingsLink())
        entries << action(tr("Settings"), Command::settingsLink, settingsIconPath());
    else
        entries << action(tr("Settings"), Command::openSettingsWindow);
    entries << MenuEntry::separator();
    MenuEntry quit = action(tr("Quit..."), Command::quitApplication);
    quit.shortcut = WindowKeys::quitKeys;
    entries << quit;
    return entries;
}

void MenuContentView::rebuild()
{
    QList<MenuEntry> next = entries();
    // An equal description leaves the existing actions in place, so repeated signals do not
    // replace items under an open menu. m_built lets the first call through.
    if (!m_menu || (m_built && next == m_shown))
        return;
    // Later: the old items may be the ones whose action is running now.
    const QList<QAction*> old = m_menu->actions();
    for (QAction* item : old) {
        m_menu->removeAction(item);
        // A submenu's item belongs to the submenu itself, as do the actions inside it, so deleting
        // the menu removes them all. Deleting the item alone would leave the menu behind.
        if (QMenu* submenu = item->menu())
            submenu->deleteLater();
        else
            item->deleteLater();
    }
    populate(m_menu, next);
    // Kept only after populate() has read the list, since the move empties it.
    m_shown = std::move(next);
    m_built = true;
}

void MenuContentView::populate(QMenu* menu, const QList<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::submenu: {
            // Two lines in the QMenu (TwoLineMenuStyle), one label over D-Bus.
            auto* submenu = new QMenu(entry.text + u'\n' + entry.detail, menu);
            // The children get the submenu as their parent, which ties their lifetime to it and
            // not to the outer menu.
            populate(submenu, entry.children);
            menu->addMenu(submenu);
            break;
        }
        case MenuEntry::Kind::action:
            menu->addAction(makeAction(entry, menu));
            break;
        }
    }
}

QAction* MenuContentView::makeAction(const MenuEntry& entry, QMenu* menu)
{
    auto* item = new QAction(entry.text, menu);
    item->setEnabled(entry.enabled);
    if (entry.iconPath == settingsIconPath()) {
        // Drawn in the menu's text colour; a panel host draws the theme's
        // symbolic gear in its own.
        item->setIcon(DeferredIcon::make([path = entry.iconPath, palette = menu->palette()] {
            // This runs at the first drawing, when the entry may already have been replaced; path
            // and palette are therefore captured as copies.
            return ViewStyle::textColouredIcon(QIcon(path), palette);
        }));
        item->setProperty(MenuEntry::themeIconProperty, u"emblem-system-symbolic"_s);
    } else if (!entry.iconPath.isEmpty()) {
        item->setIcon(DeferredIcon::fromFile(entry.iconPath));
    }
    if (!entry.shortcut.isEmpty()) {
        item->setShortcut(entry.shortcut);
        // The keys work whichever of the application's windows is active, not just in one that
        // holds the menu.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (entry.command != Command::settingsLink) {
        // The command is copied into the handler because the entry is only a reference into a list
        // that a later rebuild replaces.
        connect(item, &QAction::triggered, this, [this, command = entry.command] { run(command); });
        return item;
    }
    // The settings link opens the scene; the style activates and raises first,
    // and a second raise reaches a window the link has only just opened.
    connect(item, &QAction::triggered, this, &MenuContentView::openSettingsLink);
    const PreActionButtonStyle style([] {
        Application::current().activate();
        raiseSettingsWindow();
    });
    QAction* body = style.makeBody(item, menu);
    // The menu holds the body and not the inner action, so rebuild() deletes only the body. As its
    // child, the inner action goes with it.
    item->setParent(body);
    connect(body, &QAction::triggered, this, [] { scheduleRaise(); });
    return body;
}

void MenuContentView::run(Command command)
{
    switch (command) {
    case Command::requestAccessibilityPermission:
        m_accessibilityService->requestAccessibilityPermission();
        break;
    case Command::signInWithGoogle:
        m_authManager->signInWithGoogle();
        break;
    case Command::signOut:
        m_authManager->signOut();
        break;
    case Command::openDashboard:
        openDashboard();
        break;
    case Command::showAboutPanel:
        showAboutPanel();
        break;
    case Command::openSettingsWindow:
        openSettingsWindow();
        break;
    case Command::quitApplication:
        quitApplication();
        break;
    // Neither has work here: makeAction() connects the settings link directly, and none belongs to
    // the disabled state line. With no default case, a compiler can warn when a new command is
    // left out.
    case Command::settingsLink:
    case Command::none:
        break;
    }
}

void MenuContentView::openSettingsLink()
{
    if (m_settingsLink)
        m_settingsLink();
}

void MenuContentView::showAboutPanel()
{
    Application& application = Application::current();
    application.activate();
    application.orderFrontStandardAboutPanel();
    application.activate();
}

void MenuContentView::openSettingsWindow()
{
    openSettingsLink();
    Application::current().activate();
    // The window may not exist yet when the link returns, so the raise waits for
    // settingsRaiseDelay.
    scheduleRaise();
}

void MenuContentView::raiseSettingsWindow()
{
    const QList<QObject*> windows = Application::current().windows();
    for (QObject* window : windows) {
        if (auto* widget = qobject_cast<QWidget*>(window)) {
            // The window is recognised by its exact title, so it must keep the one
            // SettingsView::windowTitle() gives. The first match ends the search; without a match
            // nothing happens.
            if (widget->windowTitle() == SettingsView::windowTitle()) {
                WindowStacking::keepAbove(widget);
                return;
            }
        } else if (auto* handle = qobject_cast<QWindow*>(window)) {
            if (handle->title() == SettingsView::windowTitle()) {
                handle->setFlag(Qt::WindowStaysOnTopHint, true);
                return;
            }
        }
    }
}

void MenuContentView::openDashboard()
{
    const QUrl address = dashboardAddress(dashboardURL());
    // An empty address means none is configured or the check refused it; the command then does
    // nothing.
    if (!address.isEmpty())
        Workspace::current().openURL(address);
}

void MenuContentView::quitApplication()
{
    Application::current().terminate();
}

QString MenuContentView::dashboardURL()
{
    const QString configured = ApplicationProperties::bundled().dashboardURL;
    // A configured address wins and is returned unchecked; dashboardAddress() judges it
    // afterwards, as it does the one built below.
    if (!configured.isEmpty())
        return configured;
    // A project id is a host label: lower-case letters, digits and hyphens.
    static const QRegularExpression projectId(u"^[a-z][a-z0-9-]{4,28}[a-z0-9]$"_s);
    const std::optional<BackendOptions> backend = BackendConfiguration::current();
    // The pattern allows 1 + 4 to 28 + 1 characters, so 6 to 30. "my-app" passes; "app" is too
    // short, and an id with a dot or a slash fails, so the id stays a single label of the host.
    if (!backend || !projectId.match(backend->projectId).hasMatch())
        return {};
    return u"https://"_s + backend->projectId + u".web.app/dashboard"_s;
}

QUrl MenuContentView::dashboardAddress(const QString& configured)
{
    // Strict mode refuses malformed text where the tolerant mode would repair it. The path must
    // match exactly: "/dashboard/" gives an empty address.
    const QUrl url(configured, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https"_L1 || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.path() != "/dashboard"_L1)
        return {};
    return url;
}

QString MenuContentView::inputAccessIconPath()
{
    return u":/tallyra/icons/input-access-needed.svg"_s;
}

// makeAction() also compares against this path to pick out the gear that follows the text colour,
// so the settings entry must take its icon from here.
QString MenuContentView::settingsIconPath()
{
    return u":/tallyra/icons/settings.svg"_s;
}
