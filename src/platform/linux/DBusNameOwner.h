// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;

// Follows which connection owns a well-known bus name, so that signals can
// be taken only from the name's current owner: anyone on a bus may emit a
// signal with any interface and path.
class DBusNameOwner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusNameOwner)

public:
    DBusNameOwner(
        const QDBusConnection& connection, const QString& name, QObject* parent = nullptr);
    ~DBusNameOwner() override;

    // The owner's unique name; empty while nobody owns the name (or before
    // the bus has answered).
    QString owner() const { return m_owner; }
    // Whether message was sent by the current owner.
    bool sent(const QDBusMessage& message) const;

Q_SIGNALS:
    void ownerChanged(const QString& owner);

private:
    void askOwner();
    void setOwner(const QString& owner);

    QDBusConnection m_connection;
    QString m_name;
    QString m_owner;
    QDBusServiceWatcher* m_watcher;
    bool m_heardChange = false;
};
