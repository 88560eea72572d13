// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct libevdev;

// An evdev device node opened for reading key-downs, or nothing (device
// null) when the node is no keyboard this process can read.
struct EvdevKeyboardDevice {
    int fd = -1;
    libevdev* device = nullptr;

    static EvdevKeyboardDevice open(const QString& path);
    void close();
    // Reads every event available now; false when the device is gone.
    bool drain(quint64& keyDowns);
};
