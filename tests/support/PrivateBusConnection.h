// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>

// A connection of its own to the test's private session or system bus, as
// another process on that bus would have: its own unique name, and names
// it owns that the code under test's connection does not.
class PrivateBusConnection final {
    Q_DISABLE_COPY_MOVE(PrivateBusConnection)

public:
    explicit PrivateBusConnection(QDBusConnection::BusType type);
    ~PrivateBusConnection();

    QDBusConnection& bus() { return m_bus; }
    // Sends a signal to everyone listening, or only to destination.
    void emitSignal(const QString& path, const QString& interface, const QString& name,
        const QVariantList& arguments, const QString& destination = {});

private:
    QDBusConnection m_bus;
};

// Waits until every message this process's shared connection of type has
// sent so far (match rules, queries) has been handled by the bus.
void flushSharedConnection(QDBusConnection::BusType type);
