// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/NetworkReachability.h"

#include "platform/PlatformBackends.h"

// Supplies the process-wide reachability object through a slot made on first use, with the
// platform backend as its default, plus a fallback that reports online and never emits
// onlineChanged().
ProcessDefault<NetworkReachability>& NetworkReachability::processDefault()
{
    static ProcessDefault<NetworkReachability> slot(&PlatformBackends::networkReachability);
    return slot;
}

namespace {

class AlwaysOnline final : public NetworkReachability {
public:
    bool isOnline() const override { return true; }
};

} // namespace

NetworkReachability* NetworkReachability::makeAlwaysOnline()
{
    return new AlwaysOnline;
}
