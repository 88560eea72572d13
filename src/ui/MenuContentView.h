// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/MenuEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class AccessibilityService;
class AuthManager;
class KeyboardMonitor;
class QAction;
class QMenu;
class TwoLineMenuStyle;

// The panel item's pull-down menu: the input-access prompt while key-downs
// cannot be seen, the account section, the about panel, the settings window
// and quit. Owns an AuthManager, a KeyboardMonitor (a handle over the
// process's TypingSession) and an AccessibilityService. The menu is rebuilt from
// them when it is about to show and while it is open (each time asking for
// input access again); while it is closed a key-down costs it nothing.
class MenuContentView final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuContentView)

public:
    // Opens the settings scene, or brings its window forward.
    using SettingsLink = std::function<void()>;

    // The delayed raise that reaches a settings window opened just now.
    static constexpr std::chrono::milliseconds settingsRaiseDelay { 100 };

    MenuContentView(QMenu* menu, SettingsLink settingsLink, QObject* parent = nullptr);
    ~MenuContentView() override;

    AuthManager* authManager() const { return m_authManager; }
    KeyboardMonitor* keyboardMonitor() const { return m_keyboardMonitor.get(); }
    AccessibilityService* accessibilityService() const { return m_accessibilityService; }

    // The entries for the observed objects' state as it is now.
    QList<MenuEntry> entries() const;
    // Makes the menu show entries() (nothing changes when they are the same).
    void rebuild();

    // Activate, the about panel, activate again.
    static void showAboutPanel();
    // The older settings item: open the scene, activate, raise later.
    void openSettingsWindow();
    // The first window titled exactly "Settings" stays above other windows.
    static void raiseSettingsWindow();
    static void openDashboard();
    static void quitApplication();

    // The web dashboard: the build setting, or else the hosted project's
    // site; empty when neither is configured. Not checked here.
    static QString dashboardURL();
    // The address openDashboard() opens: absolute https with the path
    // /dashboard; empty for anything else.
    static QUrl dashboardAddress(const QString& configured);

    static QString inputAccessIconPath();
    static QString settingsIconPath();

private:
    void observe();
    void onMonitorChange();
    void populate(QMenu* menu, const QList<MenuEntry>& entries);
    QAction* makeAction(const MenuEntry& entry, QMenu* menu);
    void run(MenuEntry::Command command);
    void openSettingsLink();

    QPointer<QMenu> m_menu;
    SettingsLink m_settingsLink;
    AuthManager* m_authManager;
    std::unique_ptr<KeyboardMonitor> m_keyboardMonitor;
    AccessibilityService* m_accessibilityService;
    std::unique_ptr<TwoLineMenuStyle> m_menuStyle;
    QList<MenuEntry> m_shown;
    bool m_built = false;
    bool m_open = false;
};
