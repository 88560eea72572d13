// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/EvdevKeyboardDevice.h"

#include "platform/linux/EvdevCapabilities.h"
#include "platform/linux/EvdevKeyDecoder.h"

#include <QFile>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

// Opens a device node, keeps it only if it proves to be a keyboard, and reads it through
// EvdevKeyDecoder. Copies of the struct share one descriptor and one libevdev device and there is
// no destructor, so exactly one copy must be closed. O_NONBLOCK lets drain() end with EAGAIN when
// no event is waiting.
EvdevKeyboardDevice EvdevKeyboardDevice::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    EvdevKeyboardDevice opened { fd, nullptr };
    if (libevdev_new_from_fd(fd, &opened.device) < 0
        || !EvdevCapabilities::of(opened.device).isKeyboard()) {
        opened.close();
        return {};
    }
    return opened;
}

void EvdevKeyboardDevice::close()
{
    // libevdev_free() accepts null and leaves the descriptor open, so that is closed separately.
    // Resetting both fields makes a second call on this object do nothing.
    libevdev_free(device);
    device = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool EvdevKeyboardDevice::drain(quint64& keyDowns)
{
    libevdev* const opened = device;
    const auto result = EvdevKeyDecoder::drain(
        [opened](unsigned int flags, input_event& event) {
            return libevdev_next_event(opened, flags, &event);
        },
        keyDowns);
    return result == EvdevKeyDecoder::DrainResult::Drained;
}
