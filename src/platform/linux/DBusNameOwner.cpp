// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DBusNameOwner.h"

#include "BusDaemonProxy.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

DBusNameOwner::DBusNameOwner(
    const QDBusConnection& connection, const QString& name, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_name(name)
    , m_watcher(
          new QDBusServiceWatcher(name, connection, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    // Connected before askOwner() sends its question, so a change announced while the answer is
    // under way is heard and outranks it.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) {
            m_heardChange = true;
            setOwner(newOwner);
        });
    askOwner();
}

DBusNameOwner::~DBusNameOwner() = default;

void DBusNameOwner::forEachOwner(OwnerBinding bind)
{
    // The binding is called now and also kept, since the tenure it gets ends with this owner. With
    // no owner yet, its first call comes from setOwner().
    if (m_tenure)
        bind(m_owner, m_tenure);
    m_bindings.push_back(std::move(bind));
}

void DBusNameOwner::askOwner()
{
    if (!m_connection.isConnected())
        return;
    BusDaemonProxy bus(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, m_connection);
    auto* watcher = new QDBusPendingCallWatcher(bus.GetNameOwner(m_name), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            // A change heard meanwhile is newer than this answer. No owner is
            // an error reply, which leaves the owner empty.
            const QDBusPendingReply<QString> reply = *finished;
            if (!m_heardChange && reply.isValid())
                setOwner(reply.value());
        });
}

void DBusNameOwner::setOwner(const QString& owner)
{
    // Hearing the same name again keeps the tenure, so proxies bound to it are not torn down and
    // remade.
    if (owner == m_owner)
        return;
    m_owner = owner;
    // The old tenure goes, with its children, before any binding runs for the new owner. A change
    // from ":1.5" to ":1.9" deletes one tenure and makes another; a change to empty only deletes.
    // ownerChanged() comes last, when owner() and the bindings already match.
    delete m_tenure;
    m_tenure = nullptr;
    if (!m_owner.isEmpty()) {
        m_tenure = new QObject(this);
        for (const OwnerBinding& bind : m_bindings)
            bind(m_owner, m_tenure);
    }
    Q_EMIT ownerChanged(m_owner);
}
