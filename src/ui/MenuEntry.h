// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <algorithm>

// One entry of the panel menu as the content view builds it: both panel
// paths (the QMenu and its export over D-Bus) show the actions made from it.
struct MenuEntry {
    enum class Kind { action, separator, submenu };
    // What an action does; the content view maps each to its operation.
    enum class Command {
        none,
        requestAccessibilityPermission,
        signInWithGoogle,
        signOut,
        openDashboard,
        showAboutPanel,
        settingsLink, // the newer settings item: pre-action, link, delayed raise
        openSettingsWindow, // the older one
        quitApplication,
    };

    Kind kind = Kind::action;
    QString text;
    // A submenu's second line (the account's address).
    QString detail;
    QString iconPath;
    QKeySequence shortcut;
    Command command = Command::none;
    // A line that only tells (the cloud state) is shown disabled.
    bool enabled = true;
    QList<MenuEntry> children;

    // The action property naming a theme icon for hosts that draw the menu
    // themselves, in their own colours.
    static constexpr const char* themeIconProperty = "themeIconName";

    static MenuEntry separator()
    {
        MenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
};

inline bool operator==(const MenuEntry& a, const MenuEntry& b)
{
    return a.kind == b.kind && a.text == b.text && a.detail == b.detail && a.iconPath == b.iconPath
        && a.shortcut == b.shortcut && a.command == b.command && a.enabled == b.enabled
        && std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end());
}
