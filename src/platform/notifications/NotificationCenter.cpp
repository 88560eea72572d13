// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifications/NotificationCenter.h"

#include <QThread>

NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(
    const QString& name, QObject* context, Block block)
{
    Q_ASSERT(context);
    // Auto: at once for a context in the center's thread, else queued to it.
    const Token token = m_observers.add(connect(this, &NotificationCenter::posted, context,
        [name, block = std::move(block)](const QString& postedName) {
            if (postedName == name)
                block();
        }));
    // Qt drops the connection with the context; the token goes with it.
    connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    m_observers.remove(token);
}

void NotificationCenter::post(const QString& name)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, name] { post(name); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT posted(name);
}
