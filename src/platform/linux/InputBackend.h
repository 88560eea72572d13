// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which key-down source this session uses.
enum class InputBackend { X11, Evdev, Service };

// What a session offers for seeing key-downs.
struct InputSession {
    // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
    bool wayland = false;
    // At least one evdev keyboard this user can read.
    bool evdevReadable = false;
    // An X display with RECORD ($DISPLAY; XWayland's under Wayland).
    bool xRecord = false;
    // The key count service grants this user counts.
    bool keyService = false;

    // The facts of this process's session; the key count service is asked
    // only where X11 is not chosen.
    static InputSession current();
};

// Under Wayland, XWayland's RECORD sees only the keys typed into X programs,
// so it is never used there. Elsewhere X11 when an X display with RECORD is
// reachable. Otherwise the key count service when it grants counts, else
// evdev when a keyboard is readable, else the service (which says why not).
InputBackend selectInputBackend(const InputSession& session);

// TALLYRA_INPUT=x11|evdev|service forces one; otherwise as above for this session.
InputBackend selectInputBackend();
