// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/input/KeyEventMonitor.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

class QDBusServiceWatcher;
class QSocketNotifier;

// What the key count service says to this user now.
struct KeyServiceAccess {
    enum class State { Granted, Refused, Absent };
    State state = State::Absent;
    // Why not, in the service's words or ours; empty when granted.
    QString reason;

    bool granted() const { return state == State::Granted; }
};

// Key-downs counted by the key count service on the system bus, which reads
// the keyboards itself and hands the seat's active user counts only. The
// subscription is a connection of its own, so that leaving it ends it; when
// the service restarts, what it sent is read and the subscription made again.
class ServiceKeyEventMonitor final : public KeyEventMonitor {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceKeyEventMonitor)

public:
    explicit ServiceKeyEventMonitor(QObject* parent = nullptr);
    ~ServiceKeyEventMonitor() override;

    // Asks the service (starting it when it is installed) without subscribing.
    static KeyServiceAccess access();

    bool canSeeKeyDowns() const override;

private:
    bool startDelivering() override;
    void stopDelivering() override;

    bool subscribe();
    void unsubscribe();
    void read();
    void serviceLeft();

    QString m_connectionName;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QDBusServiceWatcher* m_watcher = nullptr;
    QTimer m_retry;
};
