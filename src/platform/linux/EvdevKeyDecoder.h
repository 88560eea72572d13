// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>

struct input_event;

// Turns what an evdev keyboard reports into key-downs.
namespace EvdevKeyDecoder {

// A key press (value 1) or auto-repeat (value 2) of a key that is not a
// modifier and not a mouse, joystick or other button.
bool isKeyDown(const input_event& event);

// Reads like libevdev_next_event(): flags LIBEVDEV_READ_FLAG_NORMAL or
// LIBEVDEV_READ_FLAG_SYNC; returns LIBEVDEV_READ_STATUS_SUCCESS,
// LIBEVDEV_READ_STATUS_SYNC or a negative errno.
using NextEvent = std::function<int(unsigned int flags, input_event& event)>;

enum class DrainResult { Drained, DeviceGone };

// Reads every event available now, counting key-downs into keyDowns. After
// the kernel dropped events it reads libevdev's resync, which reports keys
// pressed meanwhile as presses. Any read error other than EAGAIN and EINTR
// (ENODEV when unplugged) means the device is gone.
DrainResult drain(const NextEvent& next, quint64& keyDowns);

} // namespace EvdevKeyDecoder
