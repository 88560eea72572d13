// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/SeatSessions.h"

#include "keycountd/ServiceLog.h"
#include "platform/linux/LogindNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto LogindTimeout = 5s;
const QString seatInterface = u"org.freedesktop.login1.Seat"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// The object path inside a logind reference such as ActiveSession (so) or
// User (uo); its first member is kept in first when given.
QDBusArgument propertyOf(const QDBusConnection& bus, const QString& path, const QString& interface,
    const QString& name, QString* error)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(Logind::service, path, propertiesInterface, u"Get"_s);
    call << interface << name;
    const QDBusMessage reply
        = bus.call(call, QDBus::Block, int(std::chrono::milliseconds(LogindTimeout).count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        *error = reply.errorMessage();
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
}

} // namespace

SeatSessions::SeatSessions(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void SeatSessions::watch(const QString& seat)
{
    if (m_seatPaths.contains(seat))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        Logind::service, Logind::managerPath, Logind::managerInterface, u"GetSeat"_s);
    call << seat;
    const QDBusMessage reply
        = m_bus.call(call, QDBus::Block, int(std::chrono::milliseconds(LogindTimeout).count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        qCWarning(lcKeyCount, "logind knows no seat %s: %s", qPrintable(seat),
            qPrintable(reply.errorMessage()));
        m_unanswered.insert(seat);
        return;
    }
    const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    m_seatPaths.insert(seat, path);
    m_bus.connect(Logind::service, path, propertiesInterface, u"PropertiesChanged"_s, this,
        SLOT(seatChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    refresh(seat);
}

std::optional<uint> SeatSessions::activeUser(const QString& seat) const
{
    return m_activeUsers.value(seat);
}

bool SeatSessions::isActiveAnywhere(uint uid) const
{
    for (const auto& user : m_activeUsers) {
        if (user == uid)
            return true;
    }
    return false;
}

void SeatSessions::askAgain()
{
    const QSet<QString> seats = std::exchange(m_unanswered, {});
    for (const QString& seat : seats) {
        if (m_seatPaths.contains(seat))
            refresh(seat);
        else
            watch(seat);
    }
}

void SeatSessions::seatChanged(const QString& interface, const QVariantMap& changed,
    const QStringList& invalidated, const QDBusMessage& message)
{
    if (interface != seatInterface
        || !(changed.contains(u"ActiveSession"_s) || invalidated.contains(u"ActiveSession"_s)))
        return;
    const QString seat = m_seatPaths.key(message.path());
    if (!seat.isEmpty())
        refresh(seat);
}

void SeatSessions::refresh(const QString& seat)
{
    const std::optional<uint> before = m_activeUsers.value(seat);
    std::optional<uint> now;
    QString error;
    QString sessionId;
    QDBusObjectPath sessionPath;
    const QDBusArgument session
        = propertyOf(m_bus, m_seatPaths.value(seat), seatInterface, u"ActiveSession"_s, &error);
    if (session.currentType() == QDBusArgument::StructureType) {
        session.beginStructure();
        session >> sessionId >> sessionPath;
        session.endStructure();
    }
    if (!sessionId.isEmpty()) {
        const QDBusArgument user
            = propertyOf(m_bus, sessionPath.path(), Logind::sessionInterface, u"User"_s, &error);
        if (user.currentType() == QDBusArgument::StructureType) {
            uint uid = 0;
            QDBusObjectPath userPath;
            user.beginStructure();
            user >> uid >> userPath;
            user.endStructure();
            now = uid;
        }
    }
    if (!error.isEmpty()) {
        qCWarning(
            lcKeyCount, "logind did not say who is on %s: %s", qPrintable(seat), qPrintable(error));
        m_unanswered.insert(seat);
    } else {
        m_unanswered.remove(seat);
    }
    m_activeUsers.insert(seat, now);
    if (now == before)
        return;
    if (now)
        qCInfo(lcKeyCount, "%s: session %s of uid %u is active", qPrintable(seat),
            qPrintable(sessionId), *now);
    else
        qCInfo(lcKeyCount, "%s: no active session", qPrintable(seat));
    Q_EMIT activeUserChanged(seat);
}
