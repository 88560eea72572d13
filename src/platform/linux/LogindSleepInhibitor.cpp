// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LogindSleepInhibitor.h"

#include "LogindManagerProxy.h"
#include "platform/linux/LogindNames.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QPointer>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Holds logind's sleep delay lock as an open file descriptor. acquire() asks over D-Bus without
// blocking, and the reply handler keeps a duplicate of the descriptor in m_fd; release() closes
// it. A release() that comes before the reply is remembered in m_releaseWhenGranted and carried
// out once the lock arrives.
constexpr std::chrono::seconds inhibitTimeout(5);

} // namespace

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection systemBus, QObject* parent)
    : SleepInhibitor(parent)
    , m_manager(new LogindManagerProxy(Logind::service, Logind::managerPath, systemBus, this))
{
    m_manager->setTimeout(int(std::chrono::milliseconds(inhibitTimeout).count()));
}

LogindSleepInhibitor::~LogindSleepInhibitor()
{
    closeLock();
}

void LogindSleepInhibitor::acquire()
{
    // Withdraws an earlier release() still waiting for the reply, so acquire, release, acquire
    // during one call ends with the lock held.
    m_releaseWhenGranted = false;
    if (isHeld() || m_asking || !m_manager->connection().isConnected())
        return;
    m_asking = true;
    auto* watcher
        = new QDBusPendingCallWatcher(m_manager->Inhibit(u"sleep"_s, u"Tallyra"_s,
                                          u"Saving the typing count before sleep"_s, u"delay"_s),
            this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Cleared before the checks, so that after a failed reply a later acquire() can ask again.
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!reply.isValid() || !reply.value().isValid())
            return;
        // The reply's descriptor closes with the reply; the lock lasts while a copy is open.
        m_fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        // release() emits heldChanged() itself, so either branch signals once.
        if (m_releaseWhenGranted)
            release();
        else
            Q_EMIT heldChanged();
    });
}

void LogindSleepInhibitor::release()
{
    if (m_asking)
        m_releaseWhenGranted = true;
    if (!isHeld())
        return;
    closeLock();
    Q_EMIT heldChanged();
}

void LogindSleepInhibitor::closeLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
