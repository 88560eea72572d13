// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/workspace/DesktopWorkspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Opens addresses through the desktop, but exchanges the input-access settings address for a help
// page on disk. openURL() asks resolved(), which takes the first existing file from
// helpPageSearchPaths().
const auto helpPage = u"tallyra/input-access.html"_s;

} // namespace

bool DesktopWorkspace::openURL(const QUrl& url)
{
    const QUrl target = resolved(url);
    // Without an installed help page the target is empty, and the call fails without reaching the
    // desktop.
    return !target.isEmpty() && QDesktopServices::openUrl(target);
}

QUrl DesktopWorkspace::resolved(const QUrl& url)
{
    if (url != accessibilitySettingsURL())
        return url;
    const QStringList paths = helpPageSearchPaths();
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile())
            return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath());
    }
    return {};
}

QStringList DesktopWorkspace::helpPageSearchPaths()
{
    QStringList paths;
    for (const QString& dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths.append(dir + u'/' + helpPage);
    // applicationDirPath() needs an application object. For /opt/app/bin this adds
    // /opt/app/bin/../share/tallyra/input-access.html.
    if (QCoreApplication::instance())
        paths.append(QCoreApplication::applicationDirPath() + u"/../share/"_s + helpPage);
    // Keeps the first of equal paths, so the search order stands.
    paths.removeDuplicates();
    return paths;
}
