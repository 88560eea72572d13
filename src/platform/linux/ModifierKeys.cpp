// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ModifierKeys.h"

#include <linux/input-event-codes.h>

#define XK_MISCELLANY
#define XK_XKB_KEYS
#include <X11/keysymdef.h>
#include <algorithm>
#include <array>

namespace ModifierKeys {

bool isModifierKeysym(unsigned long keysym)
{
    // Shift_L .. Hyper_R is one contiguous block: Shift, Control, Caps Lock,
    // Shift Lock, Meta, Alt, Super and Hyper, left and right.
    if (keysym >= XK_Shift_L && keysym <= XK_Hyper_R)
        return true;
    // The ISO level and group shifts, latches and locks: AltGr (Level3),
    // group switching, then Level5.
    if (keysym >= XK_ISO_Lock && keysym <= XK_ISO_Last_Group_Lock)
        return true;
    if (keysym >= XK_ISO_Level5_Shift && keysym <= XK_ISO_Level5_Lock)
        return true;
    static constexpr std::array others { XK_Mode_switch, XK_Num_Lock };
    return std::find(others.begin(), others.end(), keysym) != others.end();
}

bool isModifierKeyCode(unsigned int code)
{
    static constexpr std::array modifiers { KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL,
        KEY_RIGHTCTRL, KEY_LEFTALT, KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_CAPSLOCK,
        KEY_NUMLOCK, KEY_FN };
    return std::find(modifiers.begin(), modifiers.end(), static_cast<int>(code)) != modifiers.end();
}

} // namespace ModifierKeys
