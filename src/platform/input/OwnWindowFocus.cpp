// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/OwnWindowFocus.h"

#include <QGuiApplication>

namespace {

class FocusWindow final : public OwnWindowFocus {
public:
    bool hasFocus() const override
    {
        // The cast comes first: with no application object, or a plain QCoreApplication, the
        // answer is false without asking for a focus window.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
            && QGuiApplication::focusWindow() != nullptr;
    }
};

OwnWindowFocus& focusWindow()
{
    // Made at the first call and shared by later ones.
    static FocusWindow check;
    return check;
}

} // namespace

ProcessDefault<OwnWindowFocus>& OwnWindowFocus::processDefault()
{
    static ProcessDefault<OwnWindowFocus> slot(&focusWindow);
    return slot;
}
