// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/DeviceInfo.h"

#include "platform/device/HostName.h"

#include <QSysInfo>

using namespace Qt::StringLiterals;

// Describes this machine from its host name and OS. Without a host name, fixed texts stand in for
// id and name, so such machines share one id.
DeviceInfo DeviceInfo::current()
{
    HostName& host = HostName::current();
    DeviceInfo info;
    info.id = host.localizedHostName().value_or(u"unknown-device"_s);
    info.name = host.localizedHostName().value_or(u"Unknown Device"_s);
    info.osVersion = QSysInfo::prettyProductName();
    return info;
}
