// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/KeyEventMonitor.h"

#include "platform/PlatformBackends.h"

ProcessDefault<KeyEventMonitor>& KeyEventMonitor::processDefault()
{
    static ProcessDefault<KeyEventMonitor> slot(&PlatformBackends::keyEventMonitor);
    return slot;
}

bool KeyEventMonitor::canSeeKeyDowns() const
{
    return true;
}
