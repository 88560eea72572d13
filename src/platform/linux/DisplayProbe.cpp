// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DisplayProbe.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <X11/Xlib.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace DisplayProbe {
namespace {

// Finds out whether a display server accepts connections, using the environment variables that
// choose a display. QT_QPA_PLATFORM narrows the search to X11, Wayland or both; each candidate is
// then connected to for real and closed at once. The first one that answers ends the probe, while
// those that fail are gathered into the text handed back to the caller.
bool x11Answers()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

// A Wayland display is a socket, named absolutely or in the runtime directory.
bool waylandAnswers(const QString& name)
{
    // With XDG_RUNTIME_DIR=/run/user/1000 the name wayland-0 becomes /run/user/1000/wayland-0.
    const QString path
        = QDir::isAbsolutePath(name) ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name;
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address {};
    // Equal length is refused too: the copy below brings no terminating zero, so one byte of the
    // zeroed sun_path must remain.
    if (encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected
        = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

std::optional<QString> unreachable()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // contains() rather than equality, because the variable may hold a list such as "wayland;xcb"
    // or a variant such as "wayland-egl".
    const bool mayUseX11 = platform.isEmpty() || platform.contains(u"xcb"_s);
    const bool mayUseWayland = platform.isEmpty() || platform.contains(u"wayland"_s);
    // Other platforms (offscreen, vnc, ...) need no display server.
    if (!mayUseX11 && !mayUseWayland)
        return std::nullopt;
    QStringList tried;
    const QString x11 = qEnvironmentVariable("DISPLAY");
    if (mayUseX11 && !x11.isEmpty()) {
        if (x11Answers())
            return std::nullopt;
        tried << u"DISPLAY="_s + x11;
    }
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (mayUseWayland && !wayland.isEmpty()) {
        if (waylandAnswers(wayland))
            return std::nullopt;
        tried << u"WAYLAND_DISPLAY="_s + wayland;
    }
    // An empty list means that no display variable the platform choice allows was set.
    return tried.isEmpty() ? u"no display for QT_QPA_PLATFORM="_s + platform : tried.join(u", "_s);
}

} // namespace DisplayProbe
