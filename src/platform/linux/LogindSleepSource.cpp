// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepSource.h"

#include "LogindManagerProxy.h"
#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LogindNames.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"

// Turns logind's sleep signal into posts to the notification center. For each owner of logind's
// name a proxy is made on that owner and parented to its tenure object, so the proxy and its
// connection end with that object. PrepareForSleep carries true before sleep and false after it,
// and prepareForSleep() picks the notification accordingly.
LogindSleepSource::LogindSleepSource(
    const QDBusConnection& systemBus, NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_logind(new DBusNameOwner(systemBus, Logind::service, this))
{
    m_logind->forEachOwner([this](const QString& owner, QObject* tenure) {
        auto* manager
            = new LogindManagerProxy(owner, Logind::managerPath, m_logind->connection(), tenure);
        connect(manager, &LogindManagerProxy::PrepareForSleep, this,
            &LogindSleepSource::prepareForSleep);
    });
}

LogindSleepSource::~LogindSleepSource() = default;

void LogindSleepSource::prepareForSleep(bool start)
{
    // The center is neither owned nor checked for null, so it must outlive this object.
    m_center->post(
        start ? NotificationName::workspaceWillSleep : NotificationName::workspaceDidWake);
}
