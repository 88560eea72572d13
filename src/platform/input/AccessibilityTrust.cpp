// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/AccessibilityTrust.h"

#include "platform/input/KeyEventMonitor.h"
#include "platform/linux/InputBackend.h"

namespace AccessibilityTrust {

bool isTrusted()
{
    return KeyEventMonitor::current().canSeeKeyDowns();
}

bool isTrusted(const InputSession& session)
{
    return selectInputBackend(session) == InputBackend::X11 ? session.xRecord
                                                            : session.evdevReadable;
}

} // namespace AccessibilityTrust
