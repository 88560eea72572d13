// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/SeatSessions.h"

#include "LogindManagerProxy.h"
#include "PropertiesProxy.h"
#include "base/ReadResult.h"
#include "base/StepResult.h"
#include "keycountd/ServiceLog.h"
#include "platform/linux/LogindNames.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Keeps m_activeUsers, the uid in front of each seat, in step with logind. watch() finds a seat's
// object path and listens to its property changes; seatChanged() picks those that concern the
// active session and calls refresh(), which reads the session from the seat and then the user from
// the session. Calls to logind block the thread for at most LogindTimeout each. A seat whose
// question failed is put in m_unanswered, from where askAgain() tries it once more.
constexpr auto LogindTimeout = 5s;
const QString seatInterface = u"org.freedesktop.login1.Seat"_s;

// A logind proxy whose calls wait for LogindTimeout at most.
template <typename Proxy> void bounded(Proxy& proxy)
{
    proxy.setTimeout(int(std::chrono::milliseconds(LogindTimeout).count()));
}

// A logind reference such as ActiveSession (so) or User (uo), as the
// structure logind sent.
ReadResult<QDBusArgument> propertyOf(
    const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
{
    PropertiesProxy object(Logind::service, path, bus);
    bounded(object);
    QDBusPendingReply<QDBusVariant> reply = object.Get(interface, name);
    reply.waitForFinished();
    if (!reply.isValid())
        return ReadResult<QDBusArgument>::failed(reply.error().message());
    return ReadResult<QDBusArgument>::found(reply.value().variant().value<QDBusArgument>());
}

} // namespace

SeatSessions::SeatSessions(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

// Can wait for three answers in turn, GetSeat, ActiveSession and User, so up to 15 s when logind
// hangs.
void SeatSessions::watch(const QString& seat)
{
    if (m_seatPaths.contains(seat))
        return;
    LogindManagerProxy manager(Logind::service, Logind::managerPath, m_bus);
    bounded(manager);
    QDBusPendingReply<QDBusObjectPath> reply = manager.GetSeat(seat);
    reply.waitForFinished();
    if (!reply.isValid()) {
        qCWarning(lcKeyCount, "logind knows no seat %s: %s", qPrintable(seat),
            qPrintable(reply.error().message()));
        // The seat has no entry in m_seatPaths yet, which is how askAgain() knows to repeat
        // watch() and not just refresh().
        m_unanswered.insert(seat);
        return;
    }
    const QString path = reply.value().path();
    // Stored before refresh(), which looks the path up here.
    m_seatPaths.insert(seat, path);
    // Named by logind's bus name, the proxy hears only the name's owner.
    auto* object = new PropertiesProxy(Logind::service, path, m_bus, this);
    // Connected before the first read, so a session change between the two leads to another
    // refresh() and is not missed.
    connect(object, &PropertiesProxy::PropertiesChanged, this,
        [this, seat](
            const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
            seatChanged(seat, interface, changed, invalidated);
        });
    refresh(seat);
}

std::optional<uint> SeatSessions::activeUser(const QString& seat) const
{
    // An unknown seat gives an empty optional, the same as a seat without an active user.
    return m_activeUsers.value(seat);
}

bool SeatSessions::isActiveAnywhere(uint uid) const
{
    for (const auto& user : m_activeUsers) {
        // An empty optional equals no uid, not even 0, so a seat without a user never matches.
        if (user == uid)
            return true;
    }
    return false;
}

void SeatSessions::askAgain()
{
    // Emptied before the loop because watch() and refresh() change the set. A seat that fails
    // again goes back in and waits for the next call.
    const QSet<QString> seats = std::exchange(m_unanswered, {});
    for (const QString& seat : seats) {
        if (m_seatPaths.contains(seat))
            refresh(seat);
        else
            watch(seat);
    }
}

void SeatSessions::seatChanged(const QString& seat, const QString& interface,
    const QVariantMap& changed, const QStringList& invalidated)
{
    // A change can arrive with its new value or just as an invalidated name; both lead to a fresh
    // read, so the value sent is not used.
    if (interface != seatInterface
        || !(changed.contains(u"ActiveSession"_s) || invalidated.contains(u"ActiveSession"_s)))
        return;
    refresh(seat);
}

void SeatSessions::refresh(const QString& seat)
{
    const std::optional<uint> before = m_activeUsers.value(seat);
    std::optional<uint> now;
    StepResult asked = StepResult::done();
    QString sessionId;
    QDBusObjectPath sessionPath;
    const ReadResult<QDBusArgument> session
        = propertyOf(m_bus, m_seatPaths.value(seat), seatInterface, u"ActiveSession"_s);
    // An answer that is not a structure leaves sessionId empty and counts as no active session,
    // not as a failure.
    if (session.isFailed())
        asked = StepResult::failed(session.error());
    else if (session.value().currentType() == QDBusArgument::StructureType) {
        session.value().beginStructure();
        session.value() >> sessionId >> sessionPath;
        session.value().endStructure();
    }
    // logind names an empty session id when nobody is active on the seat; there is then no user to
    // ask for.
    if (!sessionId.isEmpty()) {
        const ReadResult<QDBusArgument> user
            = propertyOf(m_bus, sessionPath.path(), Logind::sessionInterface, u"User"_s);
        if (user.isFailed())
            asked = StepResult::failed(user.error());
        else if (user.value().currentType() == QDBusArgument::StructureType) {
            uint uid = 0;
            QDBusObjectPath userPath;
            user.value().beginStructure();
            user.value() >> uid >> userPath;
            user.value().endStructure();
            now = uid;
        }
    }
    if (asked.isFailed()) {
        qCWarning(lcKeyCount, "logind did not say who is on %s: %s", qPrintable(seat),
            qPrintable(asked.error()));
        // After a failure now is empty, so the previous user stops being active on this seat until
        // a later refresh() succeeds.
        m_unanswered.insert(seat);
    } else {
        m_unanswered.remove(seat);
    }
    // When uid 1000 gives way to 1001, activeUser() still returns 1000 during this signal and 1001
    // during activeUserChanged.
    if (now != before)
        Q_EMIT activeUserChanging(seat);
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
