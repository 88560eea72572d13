// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/SystemActivity.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/SleepInhibitor.h"
#include "typing/RecordSync.h"

#include <QPointer>

// Turns four notifications from two centers into suspend and resume, and holds the sleep lock from
// wake to sleep. Lock and unlock are passed straight on as signals; sleep and wake go through
// willSleep and didWake, since they must also release or retake the lock. Observing starts only
// with registerObservers.
SystemActivity::SystemActivity(RecordSync& sync, QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_inhibitor(SleepInhibitor::create(this))
{
}

SystemActivity::~SystemActivity()
{
    removeObservers();
}

void SystemActivity::registerObservers()
{
    const NotificationCenter& workspace = NotificationCenter::workspace();
    const NotificationCenter& distributed = NotificationCenter::distributed();
    m_observers << connect(
        &workspace, &NotificationCenter::workspaceWillSleep, this, &SystemActivity::willSleep);
    m_observers << connect(
        &workspace, &NotificationCenter::workspaceDidWake, this, &SystemActivity::didWake);
    m_observers << connect(
        &distributed, &NotificationCenter::screenIsLocked, this, &SystemActivity::suspend);
    m_observers << connect(
        &distributed, &NotificationCenter::screenIsUnlocked, this, &SystemActivity::resume);
    m_inhibitor->acquire();
}

void SystemActivity::removeObservers()
{
    for (const QMetaObject::Connection& observer : std::as_const(m_observers))
        disconnect(observer);
    // With the list emptied, the destructor's own call finds nothing left to disconnect when the
    // owner has already removed the observers.
    m_observers.clear();
    m_inhibitor->release();
}

void SystemActivity::willSleep()
{
    // Emitted before m_sync is asked: slots connected directly run within this line, so the writes
    // they start are among those waited for.
    Q_EMIT suspend();
    // Completed or failed, the machine may sleep once the write has ended.
    m_sync.whenWritesEnded([inhibitor = QPointer(m_inhibitor)] {
        if (auto* held = inhibitor.data())
            held->release();
    });
}

void SystemActivity::didWake()
{
    m_inhibitor->acquire();
    Q_EMIT resume();
}
