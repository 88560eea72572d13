// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ScreenLockSource.h"

#include "LogindManagerProxy.h"
#include "platform/linux/BusSignal.h"
#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LogindNames.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView freedesktopSaver { "org.freedesktop.ScreenSaver" };
constexpr QLatin1StringView gnomeSaver { "org.gnome.ScreenSaver" };
constexpr QLatin1StringView propertiesInterface { "org.freedesktop.DBus.Properties" };

// This process's login session object: by the session id the login manager
// gave us, else by our process id. Asked of logind's unique name, which the
// proxy need not look up first.
QCoro::Task<QString> findSessionPath(QDBusConnection bus, QString logind)
{
    LogindManagerProxy manager(logind, Logind::managerPath, bus);
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    if (!sessionId.isEmpty()) {
        const QDBusPendingReply<QDBusObjectPath> reply = co_await manager.GetSession(sessionId);
        if (reply.isValid())
            co_return reply.value().path();
    }
    const QDBusPendingReply<QDBusObjectPath> reply
        = co_await manager.GetSessionByPID(quint32(QCoreApplication::applicationPid()));
    co_return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

ScreenLockSource::ScreenLockSource(const QDBusConnection& systemBus,
    const QDBusConnection& sessionBus, NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_systemBus(systemBus)
    , m_center(center)
    , m_logind(new DBusNameOwner(systemBus, Logind::service, this))
    , m_freedesktopSaver(new DBusNameOwner(sessionBus, freedesktopSaver, this))
    , m_gnomeSaver(new DBusNameOwner(sessionBus, gnomeSaver, this))
{
    // KDE publishes the freedesktop interface under both paths.
    for (const QString& path : { u"/org/freedesktop/ScreenSaver"_s, u"/ScreenSaver"_s }) {
        const BusSignal activeChanged { freedesktopSaver, path, freedesktopSaver,
            u"ActiveChanged"_s };
        activeChanged.connect(sessionBus, this, SLOT(freedesktopActiveChanged(bool, QDBusMessage)));
    }
    const BusSignal gnomeActiveChanged { gnomeSaver, u"/org/gnome/ScreenSaver"_s, gnomeSaver,
        u"ActiveChanged"_s };
    gnomeActiveChanged.connect(sessionBus, this, SLOT(gnomeActiveChanged(bool, QDBusMessage)));

    // The session object is known only once logind is there; a restarted
    // logind is asked again.
    connect(m_logind, &DBusNameOwner::ownerChanged, this, [this](const QString& owner) {
        if (!owner.isEmpty())
            findSession();
    });
    for (const DBusNameOwner* name : { m_logind, m_freedesktopSaver, m_gnomeSaver })
        connect(name, &DBusNameOwner::ownerChanged, this, [this, name] { sourceLeft(name); });
}

ScreenLockSource::~ScreenLockSource() = default;

void ScreenLockSource::findSession()
{
    [](QPointer<ScreenLockSource> self, QDBusConnection bus, QString logind) -> QCoro::Task<> {
        const QString path = co_await findSessionPath(bus, logind);
        if (self && !path.isEmpty())
            self->followSession(path);
    }(this, m_systemBus, m_logind->owner());
}

void ScreenLockSource::followSession(const QString& path)
{
    if (path == m_sessionPath)
        return;
    if (!m_sessionPath.isEmpty())
        listenToSession(m_sessionPath, false);
    m_sessionPath = path;
    listenToSession(path, true);
}

void ScreenLockSource::listenToSession(const QString& path, bool listen)
{
    const auto signal = [&](const QString& interface, const QString& name, const char* slot) {
        const BusSignal bound { Logind::service, path, interface, name };
        if (listen)
            bound.connect(m_systemBus, this, slot);
        else
            bound.disconnect(m_systemBus, this, slot);
    };
    signal(Logind::sessionInterface, u"Lock"_s, SLOT(sessionLocked(QDBusMessage)));
    signal(Logind::sessionInterface, u"Unlock"_s, SLOT(sessionUnlocked(QDBusMessage)));
    signal(propertiesInterface, u"PropertiesChanged"_s,
        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
}

bool ScreenLockSource::fromSession(const QDBusMessage& message) const
{
    return m_logind->sent(message) && message.path() == m_sessionPath;
}

void ScreenLockSource::freedesktopActiveChanged(bool active, const QDBusMessage& message)
{
    if (m_freedesktopSaver->sent(message))
        setLocked(m_freedesktopSaver, active);
}

void ScreenLockSource::gnomeActiveChanged(bool active, const QDBusMessage& message)
{
    if (m_gnomeSaver->sent(message))
        setLocked(m_gnomeSaver, active);
}

void ScreenLockSource::sessionLocked(const QDBusMessage& message)
{
    if (fromSession(message))
        setLocked(m_logind, true);
}

void ScreenLockSource::sessionUnlocked(const QDBusMessage& message)
{
    if (fromSession(message))
        setLocked(m_logind, false);
}

void ScreenLockSource::sessionPropertiesChanged(const QString& interface,
    const QVariantMap& changed, const QStringList&, const QDBusMessage& message)
{
    const auto hint = changed.constFind(u"LockedHint"_s);
    if (interface == Logind::sessionInterface && hint != changed.cend() && fromSession(message))
        setLocked(m_logind, hint->toBool());
}

void ScreenLockSource::setLocked(const DBusNameOwner* source, bool locked)
{
    if (locked)
        m_lockedBy.insert(source);
    else
        m_lockedBy.clear();
    if (locked == m_locked)
        return;
    m_locked = locked;
    m_center->post(locked ? NotificationName::screenIsLocked : NotificationName::screenIsUnlocked);
}

// A name that changes hands takes its owner's lock with it.
void ScreenLockSource::sourceLeft(const DBusNameOwner* source)
{
    if (m_lockedBy.remove(source) && m_lockedBy.isEmpty())
        setLocked(source, false);
}
