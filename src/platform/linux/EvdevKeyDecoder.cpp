// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/EvdevKeyDecoder.h"

#include "platform/linux/ModifierKeys.h"

#include <cerrno>
#include <libevdev/libevdev.h>

namespace EvdevKeyDecoder {
namespace {

// Keyboard keys live below the first button block and between the button
// blocks; BTN_* codes are mice, pads and the like.
bool isKeyboardKey(unsigned int code)
{
    return (code > KEY_RESERVED && code < BTN_MISC) || (code >= KEY_OK && code < BTN_DPAD_UP)
        || (code >= KEY_ALS_TOGGLE && code < BTN_TRIGGER_HAPPY);
}

} // namespace

bool isKeyDown(const input_event& event)
{
    return event.type == EV_KEY && (event.value == 1 || event.value == 2)
        && isKeyboardKey(event.code) && !ModifierKeys::isModifierKeyCode(event.code);
}

DrainResult drain(const NextEvent& next, quint64& keyDowns)
{
    unsigned int flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        input_event event {};
        const int rc = next(flags, event);
        if (rc == LIBEVDEV_READ_STATUS_SYNC && flags == LIBEVDEV_READ_FLAG_NORMAL) {
            // event is the SYN_DROPPED itself; the resync follows.
            flags = LIBEVDEV_READ_FLAG_SYNC;
            continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC) {
            keyDowns += isKeyDown(event) ? 1 : 0;
            continue;
        }
        if (rc == -EAGAIN) {
            if (flags == LIBEVDEV_READ_FLAG_SYNC) {
                flags = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            return DrainResult::Drained;
        }
        if (rc == -EINTR)
            continue;
        return DrainResult::DeviceGone;
    }
}

} // namespace EvdevKeyDecoder
