// Sleep, wake, lock and unlock observers of the keyboard monitor: a suspend
// writes the current record at once and stops counting; a resume checks for
// a new day or hour since the suspend and counts on.
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/NotificationNames.h"
#include "platform/time/Clock.h"
#include "typing/KeyboardMonitor.h"

void KeyboardMonitor::registerSystemObservers()
{
    m_workspaceCenter = &NotificationCenter::workspace();
    m_distributedCenter = &NotificationCenter::distributed();
    const auto suspend = [monitor = QPointer(this)] {
        if (monitor)
            monitor->handleSuspend();
    };
    const auto resume = [monitor = QPointer(this)] {
        if (monitor)
            monitor->handleResume();
    };
    m_systemObservers.append(
        m_workspaceCenter->addObserver(NotificationName::workspaceWillSleep, this, suspend));
    m_systemObservers.append(
        m_workspaceCenter->addObserver(NotificationName::workspaceDidWake, this, resume));
    m_systemObservers.append(
        m_distributedCenter->addObserver(NotificationName::screenIsLocked, this, suspend));
    m_systemObservers.append(
        m_distributedCenter->addObserver(NotificationName::screenIsUnlocked, this, resume));
}

void KeyboardMonitor::removeSystemObservers()
{
    // Each center ignores the tokens of the other.
    for (const quint64 token : std::as_const(m_systemObservers)) {
        for (NotificationCenter* center :
            { m_workspaceCenter.data(), m_distributedCenter.data() }) {
            if (center)
                center->removeObserver(token);
        }
    }
    m_systemObservers.clear();
}

void KeyboardMonitor::handleSuspend()
{
    m_lastActiveDate = Clock::current().now();
    cancelPendingSync();
    syncNow();
    stopMonitoring();
}

void KeyboardMonitor::handleResume()
{
    checkDateChange(m_lastActiveDate);
    startMonitoring();
}
