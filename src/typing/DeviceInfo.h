// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The identity of the device that counts: its id, display name and OS version.
struct DeviceInfo final {
    QString id;
    QString name;
    QString osVersion;

    // This machine, read afresh at every call: the localized host name for the
    // id and again for the name, then the OS version.
    static DeviceInfo current();

    bool operator==(const DeviceInfo&) const = default;
};
