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
    switch (selectInputBackend(session)) {
    case InputBackend::X11:
        return session.xRecord;
    case InputBackend::Evdev:
        return session.evdevReadable;
    case InputBackend::Service:
        break;
    }
    return session.keyService;
}

} // namespace AccessibilityTrust
