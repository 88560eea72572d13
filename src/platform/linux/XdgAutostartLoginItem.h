// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/loginitem/LoginItemService.h"

#include <QStringList>

// The login item as an XDG autostart entry, tallyra.desktop in the user's
// autostart folder: what GNOME, KDE, Xfce, LXQt and MATE start at login.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // Empty arguments: $XDG_CONFIG_HOME/autostart and the running executable,
    // both looked up at each call.
    explicit XdgAutostartLoginItem(QString autostartDir = {}, QStringList command = {});

    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;

    // Where the entry is written.
    QString entryPath() const;
    // The entry's text for the given command line (program first).
    static QByteArray entryText(const QStringList& command);
    // The Exec value for the command line, quoted and escaped by the desktop
    // entry rules.
    static QString execValue(const QStringList& command);

private:
    QString autostartDir() const;
    QStringList command() const;

    QString m_autostartDir;
    QStringList m_command;
};
