// SPDX-License-Identifier: GPL-3.0-or-later
// The only platform backend the parsers reach: the host name a new record
// is stamped with. The rest of the backends stay out of these targets.
#include "platform/PlatformBackends.h"
#include "platform/linux/SystemHostName.h"

HostName& PlatformBackends::hostName()
{
    static SystemHostName source;
    return source;
}
