// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileLock.h"

#include "base/RegularFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned long retryPauseMs = 50;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The state letter of /proc/<pid>/stat, after the parenthesised name.
char processState(qint64 pid)
{
    const ReadResult<QByteArray> read = RegularFile::read(u"/proc/%1/stat"_s.arg(pid), 4096);
    if (!read.hasValue())
        return 0;
    const QByteArray& stat = read.value();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

// Only the description of the holder depends on this text, so a failed
// write is no reason to give up the lock.
void writeOwner(int fd, const QString& note)
{
    QByteArray owner = QByteArray::number(::getpid()) + "\ntallyra\n"
        + QSysInfo::machineHostName().toUtf8() + '\n';
    if (!note.isEmpty())
        owner += note.toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
        Q_UNUSED(written);
    }
}

} // namespace

FileLock::FileLock(QString path, QString note)
    : m_path(std::move(path))
    , m_note(std::move(note))
{
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadResult<int> FileLock::openLockFile() const
{
    const QByteArray encoded = QFile::encodeName(m_path);
    QString error;
    // Two tries: the first may find something in the way and remove it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(
            encoded.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat info { };
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            return ReadResult<int>::found(fd);
        error = fd < 0 ? systemError() : u"not a regular file of this user"_s;
        if (fd >= 0)
            ::close(fd);
        // A symbolic link, a FIFO, an unreadable file: nothing a live
        // instance could hold, so it goes (the directory is this user's).
        if (::unlink(encoded.constData()) != 0)
            break;
    }
    return ReadResult<int>::failed(error);
}

FileLock::Attempt FileLock::tryLock()
{
    if (m_fd >= 0)
        return { State::acquired, {} };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ReadResult<int> opened = openLockFile();
        if (!opened.hasValue())
            return { State::failed, opened.error() };
        const int fd = opened.value();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            const QString error = systemError();
            ::close(fd);
            return { held ? State::heldElsewhere : State::failed, error };
        }
        // Another starting process may have replaced the file meanwhile: the
        // lock counts only on the file that is at the path now.
        struct stat locked {
        }, current {};
        if (::fstat(fd, &locked) == 0
            && ::stat(QFile::encodeName(m_path).constData(), &current) == 0
            && sameFile(locked, current)) {
            writeOwner(fd, m_note);
            m_fd = fd;
            return { State::acquired, {} };
        }
        ::close(fd);
    }
    return { State::failed, u"the file keeps being replaced"_s };
}

StepResult FileLock::lockWithin(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        const Attempt attempt = tryLock();
        if (attempt.state == State::acquired)
            return StepResult::done();
        if (attempt.state == State::failed || deadline.hasExpired())
            return StepResult::failed(attempt.error);
        QThread::msleep(retryPauseMs);
    }
}

QString FileLock::describeHolder() const
{
    const ReadResult<QByteArray> text = RegularFile::read(m_path, 4096);
    if (!text.hasValue())
        return {};
    bool ok = false;
    const qint64 pid = text.value().split('\n').constFirst().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return {};
    const char state = processState(pid);
    return u"process %1"_s.arg(pid) + (state == 'T' || state == 't' ? u" (stopped)"_s : QString());
}

QString FileLock::holderNote() const
{
    const ReadResult<QByteArray> text = RegularFile::read(m_path, 4096);
    if (!text.hasValue())
        return {};
    const QList<QByteArray> lines = text.value().split('\n');
    return lines.size() > 3 ? QString::fromUtf8(lines.at(3)) : QString();
}
