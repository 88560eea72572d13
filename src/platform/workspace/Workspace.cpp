// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/workspace/Workspace.h"

#include "platform/workspace/DesktopWorkspace.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Provides the process-wide workspace, by default a desktop one made on first use, and the
// settings address.
Workspace& desktopWorkspace()
{
    static DesktopWorkspace desktop;
    return desktop;
}

} // namespace

ProcessDefault<Workspace>& Workspace::processDefault()
{
    static ProcessDefault<Workspace> slot(&desktopWorkspace);
    return slot;
}

QUrl Workspace::accessibilitySettingsURL()
{
    // DesktopWorkspace::resolved() compares whole URLs with this one, so callers should take the
    // address from here rather than spell it again.
    return QUrl(u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s,
        QUrl::StrictMode);
}
