// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notifications/SleepInhibitor.h"

#include <QDBusConnection>

class LogindManagerProxy;

// logind's "delay" inhibitor lock on sleep (Inhibit "sleep", mode "delay"):
// the lock lasts while a copy of the descriptor logind hands out is open.
// Without logind or a system bus nothing is held and nothing fails.
class LogindSleepInhibitor final : public SleepInhibitor {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindSleepInhibitor)

public:
    explicit LogindSleepInhibitor(
        QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LogindSleepInhibitor() override;

    void acquire() override;
    void release() override;
    bool isHeld() const override { return m_fd >= 0; }

private:
    void closeLock();

    LogindManagerProxy* m_manager;
    int m_fd = -1;
    bool m_asking = false;
    bool m_releaseWhenGranted = false;
};
