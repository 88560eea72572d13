// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeLogind.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.login1"_s;
const QString sessionInterface = u"org.freedesktop.login1.Session"_s;

} // namespace

FakeLogind::FakeLogind(QMap<QString, QString> sessions, QString sessionOfThisProcess)
    : m_connection(QDBusConnection::SystemBus)
    , m_sessions(std::move(sessions))
    , m_sessionOfThisProcess(std::move(sessionOfThisProcess))
{
    m_connection.bus().registerObject(
        u"/org/freedesktop/login1"_s, this, QDBusConnection::ExportAllSlots);
    if (!m_connection.bus().registerService(service))
        qFatal("the fake logind could not own its name");
}

FakeLogind::~FakeLogind()
{
    m_connection.bus().unregisterService(service);
    for (const int fd : std::as_const(m_inhibitors))
        ::close(fd);
}

int FakeLogind::heldInhibitors() const
{
    int held = 0;
    for (const int fd : m_inhibitors) {
        pollfd watch { fd, POLLIN, 0 };
        if (::poll(&watch, 1, 0) == 0)
            ++held;
    }
    return held;
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(
    const QString& what, const QString&, const QString&, const QString& mode)
{
    m_calls.append(u"Inhibit "_s + what + u' ' + mode);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, u"no pipe"_s);
        return {};
    }
    m_inhibitors.append(ends[0]);
    QDBusUnixFileDescriptor handed(ends[1]); // a copy
    ::close(ends[1]);
    return handed;
}

void FakeLogind::prepareForSleep(bool start)
{
    m_connection.emitSignal(u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
        u"PrepareForSleep"_s, { start });
}

void FakeLogind::lock(const QString& sessionPath)
{
    m_connection.emitSignal(sessionPath, sessionInterface, u"Lock"_s, {});
}

void FakeLogind::unlock(const QString& sessionPath)
{
    m_connection.emitSignal(sessionPath, sessionInterface, u"Unlock"_s, {});
}

void FakeLogind::setLockedHint(const QString& sessionPath, bool locked)
{
    const QVariantMap changed { { u"LockedHint"_s, locked } };
    m_connection.emitSignal(sessionPath, u"org.freedesktop.DBus.Properties"_s,
        u"PropertiesChanged"_s, { sessionInterface, changed, QStringList() });
}

QDBusObjectPath FakeLogind::GetSession(const QString& id)
{
    m_calls.append(u"GetSession "_s + id);
    if (!m_sessions.contains(id)) {
        sendErrorReply(
            u"org.freedesktop.login1.NoSuchSession"_s, u"No session '%1' known"_s.arg(id));
        return {};
    }
    return QDBusObjectPath(m_sessions.value(id));
}

QDBusObjectPath FakeLogind::GetSessionByPID(uint pid)
{
    m_calls.append(u"GetSessionByPID "_s + QString::number(pid));
    if (pid != uint(QCoreApplication::applicationPid())) {
        sendErrorReply(
            u"org.freedesktop.login1.NoSessionForPID"_s, u"PID %1 has no session"_s.arg(pid));
        return {};
    }
    return QDBusObjectPath(m_sessionOfThisProcess);
}
