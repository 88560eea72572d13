// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelIconTheme.h"

#include "app/panel/PanelLog.h"
#include "base/ApplicationProperties.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Stores a recoloured copy of the menu bar icon in the user's cache. path() starts the work
// through writeTheme(), which has writeFile() put the same content in two places. A file that
// already has that content is left untouched; any other is replaced as a whole on commit, so a
// reader does not meet a half-written icon.
bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.commit();
}

QString writeTheme()
{
    QFile asset(ApplicationProperties::menubarIconPath());
    if (!asset.open(QIODevice::ReadOnly))
        return {};
    // The same mid grey as the pixmap, which shows on light and dark panels.
    const QByteArray svg = asset.readAll().replace("#000000", "#909090");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + u"/tallyra/panel-icons"_s;
    const QString file = PanelIconTheme::iconName() + u".svg"_s;
    // Both copies must succeed; if the second fails, the first stays on disk but the folder is not
    // reported.
    if (!writeFile(dir + u'/' + file, svg)
        || !writeFile(dir + u"/hicolor/scalable/apps/"_s + file, svg)) {
        qCWarning(lcPanel, "Cannot write the panel icon into %s", qPrintable(dir));
        return {};
    }
    return dir;
}

} // namespace

namespace PanelIconTheme {

QString iconName()
{
    return u"tallyra-panel"_s;
}

QString path()
{
    // Kept for the life of the process, including an empty result: a failed write is not tried
    // again.
    static const QString dir = writeTheme();
    return dir;
}

} // namespace PanelIconTheme
