// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeLogind.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Plays the login manager on a private bus. Manager methods are exported as slots that log each
// call, while one virtual object answers property reads for both the seat and the session paths.
// The session map given to the constructor serves GetSession alone; addSession() and
// setActiveSession() fill the separate tables behind the property reads and GetSeat. Lookups that
// fail answer with a D-Bus error, and the signal methods emit straight from the connection that
// owns the name.
const QString service = u"org.freedesktop.login1"_s;
const QString sessionInterface = u"org.freedesktop.login1.Session"_s;
const QString seatInterface = u"org.freedesktop.login1.Seat"_s;
const QString seatPrefix = u"/org/freedesktop/login1/seat/"_s;
const QString sessionPrefix = u"/org/freedesktop/login1/session/"_s;

// A logind reference: (so) for a session, (uo) for a user.
template <typename First> QVariant reference(const First& first, const QString& path)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << first << QDBusObjectPath(path);
    argument.endStructure();
    // Get answers with a D-Bus variant, hence the QDBusVariant around the structure; without it
    // the reply would have the structure's own signature.
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(argument)));
}

} // namespace

// The seat and session objects' properties.
class FakeLogindSeats final : public QDBusVirtualObject {
public:
    explicit FakeLogindSeats(QObject* parent)
        : QDBusVirtualObject(parent)
    {
    }

    QHash<QString, QString> activeSessions; // seat to session id
    QHash<QString, uint> users; // session id to uid

    QString introspect(const QString&) const override { return {}; }

    // Handles property reads only; false leaves any other message to Qt. True means that a reply
    // has gone out, whether a value or an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != u"org.freedesktop.DBus.Properties"_s
            || message.member() != u"Get"_s || message.arguments().size() != 2)
            return false;
        const QString name = message.arguments().at(1).toString();
        const QString path = message.path();
        QVariant value;
        if (path.startsWith(seatPrefix) && name == u"ActiveSession"_s) {
            const QString id = activeSessions.value(path.mid(seatPrefix.size()));
            // An object path may not be empty, so a seat without an active session answers ("",
            // "/"). With session 7 active it is ("7", "/org/freedesktop/login1/session/7").
            value = reference(id, id.isEmpty() ? u"/"_s : sessionPrefix + id);
        } else if (path.startsWith(sessionPrefix) && name == u"User"_s
            && users.contains(path.mid(sessionPrefix.size()))) {
            const uint uid = users.value(path.mid(sessionPrefix.size()));
            value = reference(uid, u"/org/freedesktop/login1/user/_"_s + QString::number(uid));
        }
        // Still invalid for an unknown property, and for the user of a session that was never
        // added.
        if (!value.isValid()) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownProperty, u"No such property "_s + name));
            return true;
        }
        connection.send(message.createReply(value));
        return true;
    }
};

FakeLogind::FakeLogind(QMap<QString, QString> sessions, QString sessionOfThisProcess)
    : m_connection(QDBusConnection::SystemBus)
    , m_sessions(std::move(sessions))
    , m_sessionOfThisProcess(std::move(sessionOfThisProcess))
    , m_seats(new FakeLogindSeats(this))
{
    // The objects are registered before the name is taken, so a client that sees the name appear
    // finds them in place.
    m_connection.bus().registerObject(
        u"/org/freedesktop/login1"_s, this, QDBusConnection::ExportAllSlots);
    m_connection.bus().registerVirtualObject(
        u"/org/freedesktop/login1/seat"_s, m_seats, QDBusConnection::SubPath);
    m_connection.bus().registerVirtualObject(
        u"/org/freedesktop/login1/session"_s, m_seats, QDBusConnection::SubPath);
    if (!m_connection.bus().registerService(service))
        qFatal("the fake logind could not own its name");
}

FakeLogind::~FakeLogind()
{
    // The name goes first, so that nobody finds it owned with the objects already gone.
    m_connection.bus().unregisterService(service);
    m_connection.bus().unregisterObject(u"/org/freedesktop/login1/seat"_s);
    m_connection.bus().unregisterObject(u"/org/freedesktop/login1/session"_s);
    for (const int fd : std::as_const(m_inhibitors))
        ::close(fd);
}

int FakeLogind::heldInhibitors() const
{
    int held = 0;
    for (const int fd : m_inhibitors) {
        // Nothing is written to the pipe, so a zero-timeout poll returns 0 while a copy of the
        // other end is open. Once the last copy closes, the hang-up is reported even though only
        // POLLIN was asked for, and the lock no longer counts.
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
        // After an error reply Qt ignores the slot's return value, so the empty one below is never
        // sent. The lookups further down rely on this too.
        sendErrorReply(QDBusError::Failed, u"no pipe"_s);
        return {};
    }
    // The reading end stays here to watch the lock; the writing end is the lock itself.
    m_inhibitors.append(ends[0]);
    // The local writing end has to be closed after this, or the pipe would never hang up and the
    // lock would seem held for good.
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
    // The new value travels in the signal itself and is not stored here.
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
    // Only this process has a session; any other PID gets the error.
    if (pid != uint(QCoreApplication::applicationPid())) {
        sendErrorReply(
            u"org.freedesktop.login1.NoSessionForPID"_s, u"PID %1 has no session"_s.arg(pid));
        return {};
    }
    return QDBusObjectPath(m_sessionOfThisProcess);
}

void FakeLogind::addSession(const QString& id, uint uid)
{
    m_seats->users.insert(id, uid);
}

void FakeLogind::setActiveSession(const QString& seat, const QString& id)
{
    // Stored before the signal, which names the property as invalidated without its value: a
    // listener has to read it back and must then find the new id.
    m_seats->activeSessions.insert(seat, id);
    m_connection.emitSignal(seatPrefix + seat, u"org.freedesktop.DBus.Properties"_s,
        u"PropertiesChanged"_s,
        { seatInterface, QVariantMap(), QStringList { u"ActiveSession"_s } });
}

QDBusObjectPath FakeLogind::GetSeat(const QString& id)
{
    m_calls.append(u"GetSeat "_s + id);
    // A seat whose active session is "" is still in the table and so still known.
    if (!m_seats->activeSessions.contains(id)) {
        sendErrorReply(u"org.freedesktop.login1.NoSuchSeat"_s, u"No seat '%1' known"_s.arg(id));
        return {};
    }
    if (m_seatLookupDelay.count() > 0) {
        // The reply is built now and sent by the timer, because message() and connection() are
        // valid only during the call. Meanwhile the event loop stays free to serve other calls.
        setDelayedReply(true);
        QTimer::singleShot(m_seatLookupDelay, this,
            [bus = connection(),
                reply = message().createReply(
                    QVariant::fromValue(QDBusObjectPath(seatPrefix + id)))] { bus.send(reply); });
        return {};
    }
    return QDBusObjectPath(seatPrefix + id);
}
