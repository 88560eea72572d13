// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keys that never count when pressed alone: they change what the next key
// produces rather than producing a key-down of their own.
namespace ModifierKeys {

// An X keysym (KeySym) such as XK_Shift_L or XK_ISO_Level3_Shift.
bool isModifierKeysym(unsigned long keysym);

// A Linux input key code (KEY_*) such as KEY_LEFTSHIFT or KEY_CAPSLOCK.
bool isModifierKeyCode(unsigned int code);

} // namespace ModifierKeys
