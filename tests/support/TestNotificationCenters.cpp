/*
 * Registers the object's two centers on construction and resets both to null before those members
 * are destroyed.
 */
#include "support/TestNotificationCenters.h"

TestNotificationCenters::TestNotificationCenters()
{
    NotificationCenter::setWorkspace(&workspace);
    NotificationCenter::setDistributed(&distributed);
}

TestNotificationCenters::~TestNotificationCenters()
{
    NotificationCenter::setWorkspace(nullptr);
    NotificationCenter::setDistributed(nullptr);
}
