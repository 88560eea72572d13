// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which key-down source this session uses.
enum class InputBackend { X11, Evdev };

// What a session offers for seeing key-downs.
struct InputSession {
    // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
    bool wayland = false;
    // At least one evdev keyboard this user can read.
    bool evdevReadable = false;
    // An X display with RECORD ($DISPLAY; XWayland's under Wayland).
    bool xRecord = false;

    // The facts of this process's session.
    static InputSession current();
};

// Under Wayland only evdev sees every key-down: XWayland's RECORD sees only
// the keys typed into X programs, so it is never used there. Elsewhere X11
// when an X display with RECORD is reachable, else evdev.
InputBackend selectInputBackend(const InputSession& session);

// TALLYRA_INPUT=x11|evdev forces one; otherwise as above for this session.
InputBackend selectInputBackend();
