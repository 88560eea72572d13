// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

// Whether one of this process's windows has the keyboard focus. Keys typed
// into our own windows are not counted.
class OwnWindowFocus {
public:
    virtual ~OwnWindowFocus() = default;

    // The process-wide check: the built-in one asks the running
    // QGuiApplication for its focus window; without one (a Core-only
    // process) nothing of ours can have the focus. Tests put in their own
    // with a ReplacedDefault over processDefault().
    static OwnWindowFocus& current() { return processDefault().instance(); }
    static ProcessDefault<OwnWindowFocus>& processDefault();

    virtual bool hasFocus() const = 0;
};
