// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/EvdevCapabilities.h"

#include <array>
#include <libevdev/libevdev.h>

namespace {

// Records what an input device can report and decides from that record whether it is a keyboard.
// of() queries libevdev once and fills both bitsets; isKeyboard() reads only the bitsets, so it
// needs no open device.
constexpr std::array letterKeys { KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V,
    KEY_W, KEY_X, KEY_Y, KEY_Z };

} // namespace

EvdevCapabilities EvdevCapabilities::of(const libevdev* device)
{
    EvdevCapabilities caps;
    for (unsigned int type = 0; type < EV_CNT; ++type)
        caps.eventTypes[type] = libevdev_has_event_type(device, type) == 1;
    // Without EV_KEY the key bits keep their default of zero.
    if (caps.eventTypes[EV_KEY]) {
        for (unsigned int code = 0; code < KEY_CNT; ++code)
            caps.keys[code] = libevdev_has_event_code(device, EV_KEY, code) == 1;
    }
    return caps;
}

bool EvdevCapabilities::isKeyboard() const
{
    if (!eventTypes[EV_KEY])
        return false;
    // Letter codes follow the keyboard rows, not the alphabet (KEY_Q is 16, KEY_A is 30), hence a
    // list instead of a range.
    for (const int key : letterKeys) {
        if (!keys[static_cast<std::size_t>(key)])
            return false;
    }
    return true;
}
