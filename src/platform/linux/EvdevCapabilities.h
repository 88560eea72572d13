// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bitset>
#include <linux/input-event-codes.h>

struct libevdev;

// The event types and key codes an input device says it can report.
struct EvdevCapabilities {
    std::bitset<EV_CNT> eventTypes;
    std::bitset<KEY_CNT> keys;

    static EvdevCapabilities of(const libevdev* device);

    // A keyboard reports keys, among them every letter key; that leaves out
    // mice, power buttons, lid switches, remote controls and pads.
    bool isKeyboard() const;
};
