// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

class RecordSync;
class SleepInhibitor;

// Sleep, wake, screen lock and unlock, as two signals: suspend (sleep or
// lock) and resume (wake or unlock). Holds a sleep delay lock while the
// machine is awake, and lets go of it at sleep once the writes the suspend
// started have ended, so the day's count reaches the cloud before the
// machine sleeps.
class SystemActivity final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemActivity)

public:
    explicit SystemActivity(RecordSync& sync, QObject* parent = nullptr);
    ~SystemActivity() override;

    // Observes will-sleep, did-wake, screen locked and unlocked, in that
    // order, and takes the sleep delay lock.
    void registerObservers();
    // Disconnects every observer from both centers and lets go of the lock.
    void removeObservers();

Q_SIGNALS:
    void suspend();
    void resume();

private:
    void willSleep();
    void didWake();

    RecordSync& m_sync;
    SleepInhibitor* m_inhibitor;
    QList<QMetaObject::Connection> m_observers;
};
