#pragma once

// Whether this process may observe key-downs typed anywhere on the desktop.
namespace AccessibilityTrust {

// True when the key-down monitor in use can see key-downs: an X display with
// RECORD, or at least one evdev keyboard this user can read. Never prompts.
bool isTrusted();

} // namespace AccessibilityTrust
