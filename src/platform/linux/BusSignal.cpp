// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/BusSignal.h"

#include "platform/linux/NotificationsLog.h"

namespace {

// Without a bus nothing can be bound, and that is no fault of the binding.
bool checked(bool bound, const QDBusConnection& bus, const BusSignal& signal, const char* slot)
{
    if (!bound && bus.isConnected())
        qCWarning(lcNotifications).noquote()
            << "cannot bind" << signal.interface + u'.' + signal.name << "at" << signal.path << "to"
            << slot + 1; // past SLOT()'s type code
    return bound;
}

} // namespace

bool BusSignal::connect(QDBusConnection bus, QObject* receiver, const char* slot) const
{
    return checked(bus.connect(service, path, interface, name, receiver, slot), bus, *this, slot);
}

bool BusSignal::disconnect(QDBusConnection bus, QObject* receiver, const char* slot) const
{
    return checked(
        bus.disconnect(service, path, interface, name, receiver, slot), bus, *this, slot);
}
