// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepSource.h"

#include "platform/linux/BusSignal.h"
#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LogindNames.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

LogindSleepSource::LogindSleepSource(
    const QDBusConnection& systemBus, NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_logind(new DBusNameOwner(systemBus, Logind::service, this))
{
    const BusSignal prepareForSleep { Logind::service, Logind::managerPath,
        Logind::managerInterface, u"PrepareForSleep"_s };
    prepareForSleep.connect(systemBus, this, SLOT(prepareForSleep(bool, QDBusMessage)));
}

LogindSleepSource::~LogindSleepSource() = default;

void LogindSleepSource::prepareForSleep(bool start, const QDBusMessage& message)
{
    if (!m_logind->sent(message))
        return;
    m_center->post(
        start ? NotificationName::workspaceWillSleep : NotificationName::workspaceDidWake);
}
