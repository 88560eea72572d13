// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/loginitem/LoginItemService.h"

#include "platform/PlatformBackends.h"

// Keeps one process-wide slot, built around PlatformBackends::loginItemService on the first call
// and shared afterwards.
ProcessDefault<LoginItemService>& LoginItemService::processDefault()
{
    static ProcessDefault<LoginItemService> slot(&PlatformBackends::loginItemService);
    return slot;
}
