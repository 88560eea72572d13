// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InputBackend.h"

#include "platform/linux/EvdevKeyEventMonitor.h"
#include "platform/linux/InputLog.h"
#include "platform/linux/ServiceKeyEventMonitor.h"
#include "platform/linux/X11KeyEventMonitor.h"

// Chooses where key-downs come from. A valid TALLYRA_INPUT decides without probing the session;
// otherwise InputSession::current() gathers the facts and the overload that takes a session
// decides from them alone.
InputSession InputSession::current()
{
    InputSession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE").trimmed().toLower() == "wayland";
    session.xRecord = X11KeyEventMonitor::isAvailable();
    // The exact opposite of the X11 test in selectInputBackend(). The two must change together, or
    // the choice there would rest on fields still at their false defaults.
    if (session.wayland || !session.xRecord) {
        session.keyService = ServiceKeyEventMonitor::access().granted();
        session.evdevReadable = EvdevKeyEventMonitor::hasReadableKeyboard();
    }
    return session;
}

InputBackend selectInputBackend(const InputSession& session)
{
    if (!session.wayland && session.xRecord)
        return InputBackend::X11;
    if (session.keyService)
        return InputBackend::Service;
    // For example, wayland, xRecord and evdevReadable true with keyService false passes over X11
    // and the service and gives Evdev.
    return session.evdevReadable ? InputBackend::Evdev : InputBackend::Service;
}

InputBackend selectInputBackend()
{
    const QByteArray forced = qgetenv("TALLYRA_INPUT").trimmed().toLower();
    if (forced == "x11")
        return InputBackend::X11;
    if (forced == "evdev")
        return InputBackend::Evdev;
    if (forced == "service")
        return InputBackend::Service;
    if (!forced.isEmpty())
        qCWarning(lcInput,
            "TALLYRA_INPUT=%s is none of x11, evdev and service; choosing by the session",
            forced.constData());
    return selectInputBackend(InputSession::current());
}
