// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/SystemActivity.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"
#include "platform/notifications/SleepInhibitor.h"
#include "typing/RecordSync.h"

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
    m_workspaceCenter = &NotificationCenter::workspace();
    m_distributedCenter = &NotificationCenter::distributed();
    const auto observe = [this](NotificationCenter* center, QLatin1StringView name, auto handler) {
        m_observers.append(center->addObserver(name, this, [activity = QPointer(this), handler] {
            if (activity)
                (activity->*handler)();
        }));
    };
    observe(m_workspaceCenter, NotificationName::workspaceWillSleep, &SystemActivity::willSleep);
    observe(m_workspaceCenter, NotificationName::workspaceDidWake, &SystemActivity::didWake);
    observe(m_distributedCenter, NotificationName::screenIsLocked, &SystemActivity::suspend);
    observe(m_distributedCenter, NotificationName::screenIsUnlocked, &SystemActivity::resume);
    m_inhibitor->acquire();
}

void SystemActivity::removeObservers()
{
    // Each center ignores the tokens of the other.
    for (const quint64 token : std::as_const(m_observers)) {
        for (NotificationCenter* center :
            { m_workspaceCenter.data(), m_distributedCenter.data() }) {
            if (center)
                center->removeObserver(token);
        }
    }
    m_observers.clear();
    m_inhibitor->release();
}

void SystemActivity::willSleep()
{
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
