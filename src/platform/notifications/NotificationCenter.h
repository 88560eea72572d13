// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "platform/notifications/NotificationNames.h"

#include <QObject>

// Delivers the system's activity notifications as signals. Two process-wide
// centers exist: the workspace center (sleep and wake) and the distributed
// center (screen lock and unlock); on Linux each is fed by the system's D-Bus
// services. Observers connect to the signals with a context object.
class NotificationCenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    explicit NotificationCenter(QObject* parent = nullptr);
    ~NotificationCenter() override;

    // The process-wide centers, listening to the system from first use.
    // Tests put in their own with a ReplacedDefault over workspaceDefault()
    // or distributedDefault().
    static NotificationCenter& workspace() { return workspaceDefault().instance(); }
    static NotificationCenter& distributed() { return distributedDefault().instance(); }
    static ProcessDefault<NotificationCenter>& workspaceDefault();
    static ProcessDefault<NotificationCenter>& distributedDefault();

    // Emits the signal of name: at once when called in the center's thread,
    // else queued to it. Observers connected or disconnected by an observer
    // take effect from the next post.
    void post(NotificationName name);

Q_SIGNALS:
    void workspaceWillSleep();
    void workspaceDidWake();
    void screenIsLocked();
    void screenIsUnlocked();
};
