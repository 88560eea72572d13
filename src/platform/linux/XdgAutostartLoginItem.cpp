// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString entryFileName = u"tallyra.desktop"_s;

// Characters that make an Exec argument need double quotes.
bool needsQuotes(const QString& argument)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

// One argument: quoted where needed, with ", `, $ and \ escaped inside the
// quotes, and % doubled so no field code is read into it.
QString execArgument(const QString& argument)
{
    QString text;
    const bool quoted = needsQuotes(argument);
    for (const QChar c : argument) {
        if (c == u'%')
            text += u"%%"_s;
        else if (quoted && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            text += u'\\' + QString(c);
        else
            text += c;
    }
    return quoted ? u'"' + text + u'"' : text;
}

// The string-level escapes every value of a desktop entry gets.
QString escapedValue(const QString& value)
{
    QString text;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text += u"\\\\"_s;
            break;
        case '\n':
            text += u"\\n"_s;
            break;
        case '\t':
            text += u"\\t"_s;
            break;
        case '\r':
            text += u"\\r"_s;
            break;
        default:
            text += c;
        }
    }
    return text;
}

LoginItemError errorAt(const char* format, const QString& path, const QString& reason = {})
{
    // One arg() call, so a path holding "%2" is not read as a placeholder.
    const QString text = QCoreApplication::translate("LoginItemService", format);
    const QString shownPath = QDir::toNativeSeparators(path);
    return { reason.isEmpty() ? text.arg(shownPath) : text.arg(shownPath, reason) };
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDir, QStringList command)
    : m_autostartDir(std::move(autostartDir))
    , m_command(std::move(command))
{
}

QString XdgAutostartLoginItem::autostartDir() const
{
    if (!m_autostartDir.isEmpty())
        return m_autostartDir;
    // Honours $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart"_s;
}

QStringList XdgAutostartLoginItem::command() const
{
    if (!m_command.isEmpty())
        return m_command;
    // The absolute path of the running program, installed or not, so login
    // starts the same one the user chose this in.
    return { QCoreApplication::applicationFilePath() };
}

QString XdgAutostartLoginItem::entryPath() const
{
    return autostartDir() + u'/' + entryFileName;
}

QString XdgAutostartLoginItem::execValue(const QStringList& command)
{
    QStringList arguments;
    for (const QString& argument : command)
        arguments << execArgument(argument);
    return escapedValue(arguments.join(u' '));
}

QByteArray XdgAutostartLoginItem::entryText(const QStringList& command)
{
    const QString text = u"[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Tallyra\n"
                         "Comment=Shows today's number of key-downs in the panel\n"
                         "Exec="_s
        + execValue(command)
        + u"\n"
          "Icon=tallyra\n"
          "Terminal=false\n"
          "StartupNotify=false\n"
          "X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

std::optional<LoginItemError> XdgAutostartLoginItem::registerItem()
{
    const QString dir = autostartDir();
    if (!QDir().mkpath(dir))
        return errorAt(
            QT_TRANSLATE_NOOP("LoginItemService", "Could not create the folder %1"), dir);
    const QString path = entryPath();
    // Written beside the entry and renamed over it, so the desktop never
    // reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return errorAt(QT_TRANSLATE_NOOP("LoginItemService", "Could not write %1: %2"), path,
            file.errorString());
    const QByteArray text = entryText(command());
    if (file.write(text) != text.size() || !file.commit())
        return errorAt(QT_TRANSLATE_NOOP("LoginItemService", "Could not write %1: %2"), path,
            file.errorString());
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    QFile file(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return errorAt(QT_TRANSLATE_NOOP("LoginItemService", "Could not remove %1: %2"), path,
            file.errorString());
    return std::nullopt;
}
