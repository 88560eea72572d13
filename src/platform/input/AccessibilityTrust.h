// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct InputSession;

// Whether this process may observe key-downs typed anywhere on the desktop.
namespace AccessibilityTrust {

// True when the key-down monitor in use can see key-downs: an X display with
// RECORD outside Wayland, a subscription the key count service grants, or at
// least one evdev keyboard this user can read.
// Never prompts.
bool isTrusted();

// The same answer for a session's facts, with the backend it would select.
bool isTrusted(const InputSession& session);

// What keeps key-downs away where the key count service is the way (Wayland
// and the console); None where nothing does, or on X11.
enum class Hindrance { None, NotActiveSession, ServiceNotInstalled, ServiceSilent };
Hindrance hindrance();

} // namespace AccessibilityTrust
