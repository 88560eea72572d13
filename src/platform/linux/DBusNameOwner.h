// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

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
    QDBusConnection connection() const { return m_connection; }

    // Calls bind for each owner the name has from now on (and at once for
    // the one it has), with an object that lives while that owner holds the
    // name. Proxies made for the owner's unique name as its children hear
    // from that owner only, as the bus and QtDBus deliver a signal only to
    // proxies of its sender's name, and they go when the name changes hands.
    using OwnerBinding = std::function<void(const QString& owner, QObject* tenure)>;
    void forEachOwner(OwnerBinding bind);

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
    std::vector<OwnerBinding> m_bindings;
    QObject* m_tenure = nullptr; // the current owner's, while there is one
};
