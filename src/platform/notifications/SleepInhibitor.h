// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

// A logind "delay" inhibitor lock on sleep: while it is held, logind waits
// (up to its InhibitDelayMaxSec) after announcing sleep, so work due at
// sleep can finish; releasing it lets the machine go. Without logind or a
// system bus nothing is held and nothing fails.
class SleepInhibitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepInhibitor)

public:
    explicit SleepInhibitor(
        QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~SleepInhibitor() override;

    // Asks for the lock unless it is held or asked for.
    void acquire();
    // Lets go of the lock (also of one still being asked for).
    void release();
    bool isHeld() const { return m_fd >= 0; }

Q_SIGNALS:
    void heldChanged();

private:
    void closeLock();

    QDBusConnection m_bus;
    int m_fd = -1;
    bool m_asking = false;
    bool m_releaseWhenGranted = false;
};
