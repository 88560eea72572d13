// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ScreenLockSource.h"

#include "FreedesktopScreenSaverProxy.h"
#include "GnomeScreenSaverProxy.h"
#include "LogindManagerProxy.h"
#include "LogindSessionProxy.h"
#include "PropertiesProxy.h"
#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LogindNames.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroTask>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Merges lock reports from logind and two screen savers into one locked state and posts its
// changes. Each source is a DBusNameOwner whose pointer also serves as its key in m_lockedBy.
// Reports arrive through setLocked, and a name changing hands arrives through sourceLeft. The
// logind side needs an asynchronous step first: findSession asks for the session's path,
// followSession stores it, and listenToSession attaches proxies for the current owner and that
// path.
constexpr QLatin1StringView freedesktopSaver { "org.freedesktop.ScreenSaver" };
constexpr QLatin1StringView gnomeSaver { "org.gnome.ScreenSaver" };

// This process's login session object: by the session id the login manager
// gave us, else by our process id. Asked of logind's unique name, which the
// proxy need not look up first.
QCoro::Task<QString> findSessionPath(QDBusConnection bus, QString logind)
{
    LogindManagerProxy manager(logind, Logind::managerPath, bus);
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    if (!sessionId.isEmpty()) {
        const QDBusPendingReply<QDBusObjectPath> reply = co_await manager.GetSession(sessionId);
        // A failed lookup by id is not final: it falls through to the lookup by process id.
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
    listenToScreenSavers();

    // The session object is known only once logind is there; a restarted
    // logind is asked again.
    connect(m_logind, &DBusNameOwner::ownerChanged, this, [this](const QString& owner) {
        // Runs before findSession so that proxies of the old owner go at once, and a path already
        // known is attached to the new owner. followSession does nothing when the answer is that
        // same path.
        listenToSession();
        if (!owner.isEmpty())
            findSession();
    });
    for (const DBusNameOwner* name : { m_logind, m_freedesktopSaver, m_gnomeSaver })
        connect(name, &DBusNameOwner::ownerChanged, this, [this, name] { sourceLeft(name); });
}

ScreenLockSource::~ScreenLockSource() = default;

void ScreenLockSource::listenToScreenSavers()
{
    m_freedesktopSaver->forEachOwner([this](const QString& owner, QObject* tenure) {
        // KDE publishes the freedesktop interface under both paths.
        for (const QString& path : { u"/org/freedesktop/ScreenSaver"_s, u"/ScreenSaver"_s }) {
            // The proxy is a child of tenure, so it and its connection end when tenure is
            // destroyed.
            auto* saver = new FreedesktopScreenSaverProxy(
                owner, path, m_freedesktopSaver->connection(), tenure);
            // Both paths report as the same source, so a lock announced on both enters m_lockedBy
            // once.
            connect(saver, &FreedesktopScreenSaverProxy::ActiveChanged, this,
                [this](bool active) { setLocked(m_freedesktopSaver, active); });
        }
    });
    m_gnomeSaver->forEachOwner([this](const QString& owner, QObject* tenure) {
        auto* saver = new GnomeScreenSaverProxy(
            owner, u"/org/gnome/ScreenSaver"_s, m_gnomeSaver->connection(), tenure);
        connect(saver, &GnomeScreenSaverProxy::ActiveChanged, this,
            [this](bool active) { setLocked(m_gnomeSaver, active); });
    });
}

void ScreenLockSource::findSession()
{
    // Everything is passed as a parameter because the coroutine keeps its parameters across the
    // wait, while captures would die with this temporary lambda. The QPointer tells whether the
    // object was destroyed in the meantime.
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
    m_sessionPath = path;
    listenToSession();
}

void ScreenLockSource::listenToSession()
{
    // Deleting the parent removes both session proxies, and the QPointer becomes null, so the
    // early return below leaves no stale pointer behind.
    delete m_sessionSignals;
    const QString owner = m_logind->owner();
    if (owner.isEmpty() || m_sessionPath.isEmpty())
        return;
    m_sessionSignals = new QObject(this);
    auto* session = new LogindSessionProxy(owner, m_sessionPath, m_systemBus, m_sessionSignals);
    connect(session, &LogindSessionProxy::Lock, this, [this] { setLocked(m_logind, true); });
    connect(session, &LogindSessionProxy::Unlock, this, [this] { setLocked(m_logind, false); });
    auto* properties = new PropertiesProxy(owner, m_sessionPath, m_systemBus, m_sessionSignals);
    connect(properties, &PropertiesProxy::PropertiesChanged, this,
        &ScreenLockSource::sessionPropertiesChanged);
}

void ScreenLockSource::sessionPropertiesChanged(
    const QString& interface, const QVariantMap& changed)
{
    const auto hint = changed.constFind(u"LockedHint"_s);
    if (interface == Logind::sessionInterface && hint != changed.cend())
        setLocked(m_logind, hint->toBool());
}

void ScreenLockSource::setLocked(const DBusNameOwner* source, bool locked)
{
    // One unlock ends the lock for all sources. If logind and GNOME both report a lock, the set
    // holds two entries but one post is made; GNOME's unlock empties the set and posts, and
    // logind's later unlock finds m_locked already false.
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
    // Only a source that had reported the lock can end it by leaving. With both savers in the set,
    // the first to leave changes nothing; the second empties it and posts the unlock.
    if (m_lockedBy.remove(source) && m_lockedBy.isEmpty())
        setLocked(source, false);
}
