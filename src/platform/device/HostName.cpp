// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device/HostName.h"

#include "platform/PlatformBackends.h"

ProcessDefault<HostName>& HostName::processDefault()
{
    // Passes the function itself, so the backend is not made here.
    static ProcessDefault<HostName> slot(&PlatformBackends::hostName);
    return slot;
}
