// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemHostName.h"

#include "PropertiesProxy.h"
#include "base/RegularFile.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSysInfo>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// hostnamed answers in well under a millisecond; a bus that hangs must not
// hold up the start of a new record for long.
constexpr std::chrono::milliseconds hostnamedTimeout { 500 };

// machine-info holds a handful of short lines.
constexpr qint64 maximumMachineInfoSize = 64 * 1024;

// The PrettyHostname property; none when hostnamed could not be asked, an
// empty string when it has none.
std::optional<QString> askHostnamed()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    PropertiesProxy hostnamed(u"org.freedesktop.hostname1"_s, u"/org/freedesktop/hostname1"_s, bus);
    // Set before Get, since the limit applies to calls made after it. waitForFinished blocks the
    // caller, and this keeps that to about half a second.
    hostnamed.setTimeout(int(hostnamedTimeout.count()));
    QDBusPendingReply<QDBusVariant> reply
        = hostnamed.Get(u"org.freedesktop.hostname1"_s, u"PrettyHostname"_s);
    reply.waitForFinished();
    if (!reply.isValid())
        return std::nullopt;
    const QVariant value = reply.value().variant();
    // An answer of another type counts as no answer, so prettyHostName goes on to the machine-info
    // file.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString unquoted(QByteArray value)
{
    // At least two characters are needed, so that a lone quote is not taken for both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        const bool escapes = value.front() == '"';
        value = value.mid(1, value.size() - 2);
        if (escapes) {
            QByteArray plain;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                plain += value[i];
            }
            value = plain;
        }
    }
    return QString::fromUtf8(value);
}

std::optional<QString> nonEmpty(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

SystemHostName::SystemHostName(QString machineInfoPath, bool askHostnamed)
    : m_machineInfoPath(std::move(machineInfoPath))
    , m_askHostnamed(askHostnamed)
{
}

std::optional<QString> SystemHostName::localizedHostName() const
{
    if (auto pretty = prettyHostName())
        return pretty;
    return nonEmpty(QSysInfo::machineHostName());
}

std::optional<QString> SystemHostName::prettyHostName() const
{
    if (m_askHostnamed) {
        // An answer from hostnamed is final even when empty: the file is then not read, and
        // localizedHostName goes on to the machine's host name.
        if (const auto answer = askHostnamed())
            return nonEmpty(*answer);
    }
    const ReadResult<QByteArray> text
        = RegularFile::read(m_machineInfoPath, maximumMachineInfoSize);
    if (!text.hasValue())
        return std::nullopt;
    return prettyHostNameFromMachineInfo(text.value());
}

std::optional<QString> SystemHostName::prettyHostNameFromMachineInfo(const QByteArray& text)
{
    // A later assignment replaces an earlier one even when it is empty: PRETTY_HOSTNAME=x followed
    // by PRETTY_HOSTNAME= gives none.
    std::optional<QString> found;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        // Split at the first equals sign, so PRETTY_HOSTNAME=a=b gives a=b.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "PRETTY_HOSTNAME")
            continue;
        // The last assignment wins, as in a shell.
        found = nonEmpty(unquoted(line.mid(equals + 1).trimmed()));
    }
    return found;
}
