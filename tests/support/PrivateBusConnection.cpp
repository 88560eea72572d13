// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PrivateBusConnection.h"

#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {

// Opens named connections to the test's bus and lets a test wait for that bus. connect() takes the
// address from the environment and ends the process when no connection comes up; the destructor
// drops the connection by its name. emitSignal() and flushSharedConnection() both finish with a
// blocking query on the connection concerned: messages of one connection are handled in order, so
// the reply shows that the earlier ones were too.
QDBusConnection connect(QDBusConnection::BusType type)
{
    static int count = 0;
    const QString address = TestEnvironment::required(type == QDBusConnection::SystemBus
            ? "DBUS_SYSTEM_BUS_ADDRESS"
            : "DBUS_SESSION_BUS_ADDRESS");
    // Qt hands back the existing connection for a name it already knows, so the counter makes each
    // name new: tallyra-test-1, then tallyra-test-2.
    QDBusConnection bus = QDBusConnection::connectToBus(address, u"tallyra-test-%1"_s.arg(++count));
    if (!bus.isConnected())
        qFatal("cannot connect to the test's private bus at %s", qPrintable(address));
    return bus;
}

} // namespace

PrivateBusConnection::PrivateBusConnection(QDBusConnection::BusType type)
    : m_bus(connect(type))
{
}

PrivateBusConnection::~PrivateBusConnection()
{
    QDBusConnection::disconnectFromBus(m_bus.name());
}

void PrivateBusConnection::emitSignal(const QString& path, const QString& interface,
    const QString& name, const QVariantList& arguments, const QString& destination)
{
    QDBusMessage message = destination.isEmpty()
        ? QDBusMessage::createSignal(path, interface, name)
        : QDBusMessage::createTargetedSignal(destination, path, interface, name);
    message.setArguments(arguments);
    m_bus.send(message);
    m_bus.interface()->isServiceRegistered(m_bus.baseService()); // sent before we go on
}

void flushSharedConnection(QDBusConnection::BusType type)
{
    const QDBusConnection bus = type == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                                   : QDBusConnection::sessionBus();
    bus.interface()->isServiceRegistered(bus.baseService());
}
