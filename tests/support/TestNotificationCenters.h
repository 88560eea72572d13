#pragma once

#include "platform/notifications/NotificationCenter.h"

// Fresh workspace and distributed centers that hear nothing of the system,
// installed as the process-wide ones for their lifetime; the test posts.
class TestNotificationCenters final {
public:
    TestNotificationCenters();
    ~TestNotificationCenters();
    Q_DISABLE_COPY_MOVE(TestNotificationCenters)

    NotificationCenter workspace;
    NotificationCenter distributed;
};
