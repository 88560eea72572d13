// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InputBackend.h"

#include "platform/linux/EvdevKeyEventMonitor.h"
#include "platform/linux/InputLog.h"
#include "platform/linux/X11KeyEventMonitor.h"

InputSession InputSession::current()
{
    InputSession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE").trimmed().toLower() == "wayland";
    session.evdevReadable = EvdevKeyEventMonitor::hasReadableKeyboard();
    session.xRecord = X11KeyEventMonitor::isAvailable();
    return session;
}

InputBackend selectInputBackend(const InputSession& session)
{
    if (session.wayland)
        return InputBackend::Evdev;
    return session.xRecord ? InputBackend::X11 : InputBackend::Evdev;
}

InputBackend selectInputBackend()
{
    const QByteArray forced = qgetenv("TALLYRA_INPUT").trimmed().toLower();
    if (forced == "x11")
        return InputBackend::X11;
    if (forced == "evdev")
        return InputBackend::Evdev;
    if (!forced.isEmpty())
        qCWarning(lcInput, "TALLYRA_INPUT=%s is neither x11 nor evdev; choosing by the session",
            forced.constData());
    return selectInputBackend(InputSession::current());
}
