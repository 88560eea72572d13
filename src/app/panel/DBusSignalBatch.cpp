// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/DBusSignalBatch.h"

#include <QDBusConnectionInterface>
#include <QThread>

#include <utility>

// Queues signals as finished messages and sends them together over one connection. The constructor
// settles once whether sending has to cross threads; add() only appends, and send() empties the
// queue either directly or through a single event posted to the connection's thread.
DBusSignalBatch::DBusSignalBatch(QDBusConnection bus, QString path, QString interface)
    : m_bus(std::move(bus))
    , m_path(std::move(path))
    , m_interface(std::move(interface))
{
    // The bus's own interface object belongs to the connection's thread.
    const QDBusConnectionInterface* busInterface = m_bus.interface();
    QThread* thread = busInterface ? busInterface->thread() : nullptr;
    if (thread && thread != QThread::currentThread()) {
        m_busThread = new QObject;
        m_busThread->moveToThread(thread);
    }
}

DBusSignalBatch::~DBusSignalBatch()
{
    // Deleted by its own thread's event loop, after the sends already posted to it.
    if (m_busThread)
        m_busThread->deleteLater();
}

void DBusSignalBatch::add(const QString& name, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(m_path, m_interface, name);
    message.setArguments(arguments);
    m_messages.append(std::move(message));
}

void DBusSignalBatch::send()
{
    if (m_messages.isEmpty())
        return;
    // The lambda owns this list and its own connection handle, so a queued send no longer needs
    // the batch.
    QList<QDBusMessage> messages = std::exchange(m_messages, {});
    const auto sendAll = [bus = m_bus, messages = std::move(messages)] {
        for (const QDBusMessage& message : messages)
            bus.send(message);
    };
    if (m_busThread)
        QMetaObject::invokeMethod(m_busThread, sendAll, Qt::QueuedConnection);
    else
        sendAll();
}
