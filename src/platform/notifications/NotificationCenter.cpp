// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifications/NotificationCenter.h"

#include <QThread>

// Turns a notification name into the signal of that name, emitted in the center's own thread. A
// post() from another thread queues a second post() there, which does the emitting.
NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{
}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::post(NotificationName name)
{
    if (QThread::currentThread() != thread()) {
        // With the center as context, the queued call is dropped if the center is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, name] { post(name); }, Qt::QueuedConnection);
        return;
    }
    switch (name) {
    case NotificationName::workspaceWillSleep:
        Q_EMIT workspaceWillSleep();
        return;
    case NotificationName::workspaceDidWake:
        Q_EMIT workspaceDidWake();
        return;
    case NotificationName::screenIsLocked:
        Q_EMIT screenIsLocked();
        return;
    case NotificationName::screenIsUnlocked:
        Q_EMIT screenIsUnlocked();
        return;
    }
}
