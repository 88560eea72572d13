// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Whether one of this process's windows has the keyboard focus. Keys typed
// into our own windows are not counted.
namespace OwnWindowFocus {

// The default asks the running QGuiApplication for its focus window; without
// one (a Core-only process) nothing of ours can have the focus.
bool hasFocus();

// Replaces the check; an empty function restores the default.
void setPredicate(std::function<bool()> predicate);

} // namespace OwnWindowFocus
