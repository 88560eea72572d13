/*
 * Chooses the key-down source afresh at each call, with the environment variable ahead of any
 * probing.
 */
#include "platform/input/InputBackend.h"

#include "platform/input/EvdevKeyEventMonitor.h"
#include "platform/input/InputLog.h"
#include "platform/input/X11KeyEventMonitor.h"

InputBackend selectInputBackend()
{
    // Trimmed and lower-cased, so " X11 " also forces X11. A forced source is returned without
    // checking that it is usable.
    const QByteArray forced = qgetenv("TALLYRA_INPUT").trimmed().toLower();
    if (forced == "x11")
        return InputBackend::X11;
    if (forced == "evdev")
        return InputBackend::Evdev;
    if (!forced.isEmpty())
        qCWarning(lcInput, "TALLYRA_INPUT=%s is neither x11 nor evdev; choosing by the session",
            forced.constData());

    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && EvdevKeyEventMonitor::hasReadableKeyboard())
        return InputBackend::Evdev;
    return X11KeyEventMonitor::isAvailable() ? InputBackend::X11 : InputBackend::Evdev;
}
