// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/NetworkReachability.h"

#include "platform/PlatformBackends.h"

ProcessDefault<NetworkReachability>& NetworkReachability::processDefault()
{
    static ProcessDefault<NetworkReachability> slot(&PlatformBackends::networkReachability);
    return slot;
}
