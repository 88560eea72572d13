// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifications/SleepInhibitor.h"

#include "platform/PlatformBackends.h"

// Leaves the kind of lock to the platform backend, which also receives the parent.
SleepInhibitor* SleepInhibitor::create(QObject* parent)
{
    return PlatformBackends::makeSleepInhibitor(parent);
}
