// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/input/OwnWindowFocus.h"
#include "support/ReplacedDefault.h"

// Says whether one of our windows has the focus as the test sets it, and
// counts how often it was asked; the process's check for its lifetime.
class ScriptedWindowFocus final : public OwnWindowFocus {
public:
    explicit ScriptedWindowFocus(bool focused)
        : ours(focused)
    {
    }
    Q_DISABLE_COPY_MOVE(ScriptedWindowFocus)

    bool hasFocus() const override
    {
        ++checks;
        return ours;
    }

    bool ours;
    mutable int checks = 0;

private:
    ReplacedDefault<OwnWindowFocus> m_installed { OwnWindowFocus::processDefault(), *this };
};
