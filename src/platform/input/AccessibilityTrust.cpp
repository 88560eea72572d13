// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/AccessibilityTrust.h"

#include "platform/input/KeyEventMonitor.h"
#include "platform/linux/InputBackend.h"
#include "platform/linux/ServiceKeyEventMonitor.h"

namespace AccessibilityTrust {

bool isTrusted()
{
    return KeyEventMonitor::current().canSeeKeyDowns();
}

bool isTrusted(const InputSession& session)
{
    // Only the fact belonging to the selected backend counts: a readable evdev keyboard does not
    // help a session that selects X11.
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

Hindrance hindrance()
{
    // An X11 or evdev session without access yields None too, since the answer concerns only the
    // service.
    if (isTrusted() || selectInputBackend() != InputBackend::Service)
        return Hindrance::None;
    const KeyServiceAccess access = ServiceKeyEventMonitor::access();
    switch (access.state) {
    case KeyServiceAccess::State::Granted:
        return Hindrance::None;
    case KeyServiceAccess::State::Refused:
        return Hindrance::NotActiveSession;
    case KeyServiceAccess::State::Absent:
        break;
    }
    // The reason is compared as a whole text, so rewording it where it is set would turn
    // ServiceNotInstalled into ServiceSilent.
    return access.reason == u"The key count service is not installed"
        ? Hindrance::ServiceNotInstalled
        : Hindrance::ServiceSilent;
}

} // namespace AccessibilityTrust
