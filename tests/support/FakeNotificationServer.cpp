// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeNotificationServer.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the desktop's notification service on a session bus connection of its own, keeping
// what each Notify call shows so that a test can look at it. User clicks are imitated by sending
// the action signal.
const auto service = u"org.freedesktop.Notifications"_s;
const auto path = u"/org/freedesktop/Notifications"_s;
const auto connectionName = u"notifications"_s;

} // namespace

FakeNotificationServer::FakeNotificationServer()
    : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    bus.registerObject(path, this, QDBusConnection::ExportScriptableContents);
    bus.registerService(service);
}

FakeNotificationServer::~FakeNotificationServer()
{
    QDBusConnection::disconnectFromBus(connectionName);
}

// The caller picks the sending connection, so the signal can also come from one that does not own
// the service name.
void FakeNotificationServer::invoke(uint id, const QString& action, QDBusConnection from)
{
    auto signal = QDBusMessage::createSignal(path, service, u"ActionInvoked"_s);
    signal << id << action;
    from.send(signal);
}

uint FakeNotificationServer::Notify(const QString&, uint, const QString&, const QString& summary,
    const QString& body, const QStringList& actions, const QVariantMap&, int)
{
    notices.append({ summary, body, actions });
    // The first notice gets 101, the third 103.
    return uint(notices.size()) + 100;
}
