// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

// Plays the tray watcher on a named bus connection of its own. Registration calls turn their
// argument into an item string and pass it to keep(), at once or after the set delay, and keep()
// lists it and signals it. Items leave through drop() or when a bus name disappears, each time
// with the unregistered signal.
FakeStatusNotifierWatcher::FakeStatusNotifierWatcher()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-sni-watcher"_s))
{
    m_running = m_bus.registerObject(
                    u"/StatusNotifierWatcher"_s, this, QDBusConnection::ExportScriptableContents)
        && m_bus.registerService(u"org.kde.StatusNotifierWatcher"_s);
    // Items go away with their owner's connection.
    connect(m_bus.interface(), &QDBusConnectionInterface::serviceUnregistered, this,
        [this](const QString& name) {
            // Runs backwards because takeAt() shifts the later items down. The slash in the prefix
            // keeps ":1.4" from matching an item of ":1.42".
            for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
                if (m_items[i].startsWith(name + u'/')) {
                    Q_EMIT StatusNotifierItemUnregistered(m_items.takeAt(i));
                }
            }
        });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    m_bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
    m_bus.unregisterObject(u"/StatusNotifierWatcher"_s);
    QDBusConnection::disconnectFromBus(u"fake-sni-watcher"_s);
}

QString FakeStatusNotifierWatcher::firstItemService() const
{
    static const QRegularExpression pathStart(u"[/@]"_s);
    return m_items.isEmpty() ? QString() : m_items.first().section(pathStart, 0, 0);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath)
{
    ++m_registrationCalls;
    // Like the panel hosts: a path means "this path on the caller's connection".
    QString item = serviceOrPath + u"/StatusNotifierItem"_s;
    // From caller ":1.42", "/Foo" becomes ":1.42/Foo", or ":1.42@/Foo" with m_nameAtPath; a bare
    // name gets the default object path appended.
    if (serviceOrPath.startsWith(u'/'))
        item = message().service() + (m_nameAtPath ? u"@"_s : QString()) + serviceOrPath;
    if (m_registrationDelay.count() == 0) {
        keep(item);
        return;
    }
    setDelayedReply(true);
    // The call is copied into the lambda because message() is only valid while the slot runs; the
    // reply needs it later. The item is listed and signalled before the caller gets its answer.
    QTimer::singleShot(m_registrationDelay, this, [this, item, call = message()] {
        keep(item);
        m_bus.send(call.createReply());
    });
}

void FakeStatusNotifierWatcher::drop(const QString& item)
{
    if (m_items.removeAll(item) > 0)
        Q_EMIT StatusNotifierItemUnregistered(item);
}

void FakeStatusNotifierWatcher::keep(const QString& item)
{
    if (m_items.contains(item))
        return;
    m_items << item;
    Q_EMIT StatusNotifierItemRegistered(item);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString&)
{
    Q_EMIT StatusNotifierHostRegistered();
}
