// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a benchmark's reader: a FIFO answers libevdev's ioctls as a
// plain keyboard would (letters, modifiers, scan codes, auto-repeat), so
// that the evdev backend reads a stream the benchmark writes through its own
// code, libevdev included. Every other descriptor goes to the real ioctl.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <linux/input.h>
#include <sys/stat.h>

namespace {

using Ioctl = int (*)(int, unsigned long, ...);

void setBit(void* bits, unsigned int length, unsigned int bit)
{
    if (bit / 8 < length)
        static_cast<unsigned char*>(bits)[bit / 8] |= static_cast<unsigned char>(1U << (bit % 8));
}

int answer(unsigned long request, void* out)
{
    const unsigned int length = _IOC_SIZE(request);
    const unsigned int number = _IOC_NR(request);
    if (request == EVIOCGVERSION) {
        *static_cast<int*>(out) = EV_VERSION;
        return 0;
    }
    if (request == EVIOCGID) {
        *static_cast<input_id*>(out) = input_id { BUS_USB, 1, 1, 1 };
        return 0;
    }
    if (request == EVIOCGREP) {
        static_cast<unsigned int*>(out)[0] = 250;
        static_cast<unsigned int*>(out)[1] = 33;
        return 0;
    }
    if (_IOC_DIR(request) != _IOC_READ)
        return 0; // grabs, clock ids and the like: taken
    std::memset(out, 0, length);
    if (number == _IOC_NR(EVIOCGNAME(0))) {
        std::strncpy(static_cast<char*>(out), "bench keyboard", length - 1);
        return int(std::strlen(static_cast<char*>(out)) + 1);
    }
    if (number == _IOC_NR(EVIOCGPHYS(0)) || number == _IOC_NR(EVIOCGUNIQ(0))) {
        errno = ENOENT;
        return -1;
    }
    if (number == _IOC_NR(EVIOCGBIT(0, 0))) {
        for (const unsigned int type : { EV_SYN, EV_KEY, EV_MSC, EV_REP })
            setBit(out, length, type);
    } else if (number == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
        for (unsigned int key = KEY_ESC; key <= KEY_MICMUTE; ++key)
            setBit(out, length, key);
    } else if (number == _IOC_NR(EVIOCGBIT(EV_MSC, 0))) {
        setBit(out, length, MSC_SCAN);
    } else if (number == _IOC_NR(EVIOCGBIT(EV_SYN, 0))) {
        for (const unsigned int code : { SYN_REPORT, SYN_DROPPED })
            setBit(out, length, code);
    }
    return int(length); // properties, other bits, key/LED/switch states: none
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    struct stat status { };
    if (_IOC_TYPE(request) == 'E' && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
        return answer(request, out);
    static const auto real = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, out);
}
