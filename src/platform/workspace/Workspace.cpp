// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/workspace/Workspace.h"

#include "platform/workspace/DesktopWorkspace.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

Workspace* swapped = nullptr;

} // namespace

Workspace& Workspace::shared()
{
    static DesktopWorkspace desktop;
    return swapped ? *swapped : desktop;
}

void Workspace::setShared(Workspace* workspace)
{
    swapped = workspace;
}

QUrl Workspace::accessibilitySettingsURL()
{
    return QUrl(u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s,
        QUrl::StrictMode);
}
