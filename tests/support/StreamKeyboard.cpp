// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/StreamKeyboard.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Plays a keyboard by writing raw input_event structures into a FIFO. The constructor creates and
// opens the pipe under a dotted name, then renames it into the seat's directory, so whoever
// watches there finds it already open for writing. type() builds its events with keyEvent() and
// sends them through write(), and unread() asks the pipe what is still waiting. unplug() closes
// this end and removes the path.
input_event keyEvent(unsigned short code, int value)
{
    input_event event {};
    event.type = EV_KEY;
    event.code = code;
    event.value = value;
    return event;
}

StreamKeyboard::StreamKeyboard(const QString& directory, const QString& seat, const QString& name)
{
    const QDir seatDir(directory + u'/' + seat);
    seatDir.mkpath(u"."_s);
    // Sits beside the seat's directory, not in it: for directory /d, seat s and name k, /d/.s.k
    // later moves to /d/s/k.
    const QByteArray aside = QFile::encodeName(directory + u"/." + seat + u'.' + name);
    m_path = seatDir.filePath(name);
    if (::mkfifo(aside.constData(), 0600) != 0)
        qFatal("no FIFO at %s", aside.constData());
    // Read and write, so that opening does not wait for the reader.
    m_fd = ::open(aside.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || ::rename(aside.constData(), QFile::encodeName(m_path).constData()) != 0)
        qFatal("cannot set up %s", qPrintable(m_path));
}

StreamKeyboard::~StreamKeyboard()
{
    unplug();
}

void StreamKeyboard::write(const std::vector<input_event>& events)
{
    const auto size = events.size() * sizeof(input_event);
    // The descriptor is non-blocking, so a full pipe gives an error or a short count instead of a
    // wait, and either one ends the test.
    if (::write(m_fd, events.data(), size) != static_cast<ssize_t>(size))
        qFatal("short write to %s", qPrintable(m_path));
}

void StreamKeyboard::type(int count)
{
    std::vector<input_event> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(keyEvent(KEY_A, 1));
        events.push_back(keyEvent(KEY_A, 0));
    }
    write(events);
}

void StreamKeyboard::unplug()
{
    // Makes a second call do nothing, so a test may unplug by hand before the destructor does.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_path);
}

int StreamKeyboard::unread() const
{
    int bytes = 0;
    ::ioctl(m_fd, FIONREAD, &bytes);
    return bytes;
}
