// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SqlitePathWatch.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <sys/inotify.h>
#include <unistd.h>

// Holds a nonblocking inotify descriptor with one watch on the file and one on its directory. Both
// watches stand or neither does: if one cannot be added, the descriptor is closed and set to -1,
// and mayHaveMoved then answers true.
SqlitePathWatch::SqlitePathWatch(const QString& path)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray directory = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::inotify_add_watch(m_fd, file.constData(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0
        || ::inotify_add_watch(
               m_fd, directory.constData(), IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR)
            < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SqlitePathWatch::~SqlitePathWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SqlitePathWatch::mayHaveMoved()
{
    if (m_fd < 0)
        return true;
    // Every note is taken, so the next call says only what came after.
    alignas(inotify_event) std::array<char, 4096> notes {};
    bool noted = false;
    // Reading uses the notes up; once the queue is empty the nonblocking read fails and ends the
    // loop.
    while (::read(m_fd, notes.data(), notes.size()) > 0)
        noted = true;
    return noted;
}
