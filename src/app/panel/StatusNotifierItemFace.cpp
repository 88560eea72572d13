// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/StatusNotifierItemFace.h"

#include "StatusNotifierItemAdaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

#include <utility>

StatusNotifierItemFace::StatusNotifierItemFace(
    QDBusConnection bus, QString path, QString interface, State state)
    : m_bus(std::move(bus))
    , m_path(std::move(path))
    , m_interface(std::move(interface))
    , m_state(std::move(state))
{
    // Made here, as the face's child, to move with it.
    new StatusNotifierItemAdaptor(this);
    // The bus's own interface object belongs to the connection's thread.
    const QDBusConnectionInterface* busInterface = m_bus.interface();
    if (QThread* thread = busInterface ? busInterface->thread() : nullptr)
        moveToThread(thread);
}

StatusNotifierItemFace::~StatusNotifierItemFace()
{
    // Qt's connection waits for each object registered with it to be gone
    // from its tree when that object is destroyed, blocking the thread that
    // destroys it until its own thread has looked: here those threads are
    // one. The face was taken off the bus before it was deleted.
    disconnect(this, &QObject::destroyed, nullptr, nullptr);
}

void StatusNotifierItemFace::publish(State state, QList<Signal> changes)
{
    if (thread() == QThread::currentThread()) {
        install(state, changes);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, state = std::move(state), changes = std::move(changes)] { install(state, changes); },
        Qt::QueuedConnection);
}

void StatusNotifierItemFace::install(const State& state, const QList<Signal>& changes)
{
    m_state = state;
    for (const auto& [name, arguments] : changes) {
        QDBusMessage message = QDBusMessage::createSignal(m_path, m_interface, name);
        message.setArguments(arguments);
        m_bus.send(message);
    }
}

void StatusNotifierItemFace::ContextMenu(int, int)
{
    Q_EMIT menuRequested();
}

void StatusNotifierItemFace::Activate(int, int)
{
    Q_EMIT menuRequested();
}

void StatusNotifierItemFace::SecondaryActivate(int, int) { }

void StatusNotifierItemFace::Scroll(int, const QString&) { }
