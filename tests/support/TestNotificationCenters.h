// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notifications/NotificationCenter.h"
#include "support/ReplacedDefault.h"

// Fresh workspace and distributed centers that hear nothing of the system,
// installed as the process-wide ones for their lifetime; the test posts.
class TestNotificationCenters final {
public:
    TestNotificationCenters() = default;
    Q_DISABLE_COPY_MOVE(TestNotificationCenters)

    NotificationCenter workspace;
    NotificationCenter distributed;

private:
    ReplacedDefault<NotificationCenter> m_workspace { NotificationCenter::workspaceDefault(),
        workspace };
    ReplacedDefault<NotificationCenter> m_distributed { NotificationCenter::distributedDefault(),
        distributed };
};
