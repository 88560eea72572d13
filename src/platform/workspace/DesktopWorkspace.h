// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/workspace/Workspace.h"

#include <QStringList>

// Addresses go to the desktop's URL opener (xdg-open and the portals behind
// QDesktopServices). Linux has no settings page for input access, so its
// address opens our help page on input access instead.
class DesktopWorkspace final : public Workspace {
public:
    bool openURL(const QUrl& url) override;

    // What openURL() hands on for url: the help page for the input-access
    // settings address (empty when the page is not installed), url otherwise.
    static QUrl resolved(const QUrl& url);

    // Where the help page is looked for: share/tallyra/ in the data
    // directories, then next to the executable.
    static QStringList helpPageSearchPaths();
};
