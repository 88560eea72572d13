// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DefaultsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace DefaultsFile {
namespace {

// Reads errno, so it has to be called before anything else that could change it.
QString systemError(const QString& what, const QString& path)
{
    return what + u' ' + path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

StepResult systemFailure(const QString& what, const QString& path)
{
    return StepResult::failed(systemError(what, path));
}

StepResult makeDirectories(const QString& directory)
{
    const QString clean = QDir::cleanPath(directory);
    // Walk down from the root so every missing level is made with 0700.
    qsizetype next = clean.startsWith(u'/') ? 1 : 0;
    // For "/home/u/data" the levels are "/home", "/home/u" and "/home/u/data". The last has no
    // slash after it, so the full length stands in for one. Starting at 1 skips the leading slash,
    // which would give an empty level.
    while (next <= clean.size()) {
        qsizetype slash = clean.indexOf(u'/', next);
        if (slash < 0)
            slash = clean.size();
        const QByteArray level = QFile::encodeName(clean.left(slash));
        // EEXIST also covers a level that is a plain file. Higher up, that makes the next mkdir()
        // fail; at the end, the directory check below catches it. Existing levels keep their mode.
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return systemFailure(u"cannot create the directory"_s, QFile::decodeName(level));
        next = slash + 1;
    }
    struct stat info { };
    const QByteArray encoded = QFile::encodeName(clean);
    if (::stat(encoded.constData(), &info) != 0)
        return systemFailure(u"cannot use the directory"_s, clean);
    if (!S_ISDIR(info.st_mode)) {
        // stat() succeeded, so errno does not describe this case; it is set here to give the
        // failure its text.
        errno = ENOTDIR;
        return systemFailure(u"cannot use the directory"_s, clean);
    }
    if (::access(encoded.constData(), W_OK | X_OK) != 0)
        return systemFailure(u"cannot write to the directory"_s, clean);
    return StepResult::done();
}

StepResult makeFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its contents. The 0600 applies only to a file created
    // here, so an older one has its mode corrected below, through the same descriptor.
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemFailure(u"cannot open"_s, path);
    struct stat info { };
    // A file of another user keeps its mode and still counts as done; only failing to change an
    // own file's mode is an error.
    StepResult made = StepResult::done();
    if (::fstat(fd, &info) != 0)
        made = systemFailure(u"cannot read the state of"_s, path);
    else if (!S_ISREG(info.st_mode))
        made = StepResult::failed(path + u" is not a regular file"_s);
    else if ((info.st_mode & 0777) != 0600 && info.st_uid == ::geteuid() && ::fchmod(fd, 0600) != 0)
        made = systemFailure(u"cannot restrict the mode of"_s, path);
    ::close(fd);
    return made;
}

bool exists(const QString& path)
{
    // lstat() does not follow links, so a dangling symlink counts as present and its name is not
    // taken for free.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Renames without ever replacing a file already at to.
bool moveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    // These two errors mean the flag is not supported. Others, such as EEXIST for a taken target,
    // are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target too.
    return ::link(source.constData(), target.constData()) == 0 && ::unlink(source.constData()) == 0;
}

} // namespace

std::optional<Identity> identity(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // An inode number is unique only within its file system, hence the pair.
    return Identity { quint64(info.st_dev), quint64(info.st_ino) };
}

void removeOrphanedCompanions(const QString& path, const std::optional<Identity>& ourJournal)
{
    // An existing path keeps its companions unless the -wal beside it is the one passed in. A
    // missing -wal has no identity and so does not match.
    if (exists(path) && !(ourJournal && identity(path + u"-wal"_s) == ourJournal))
        return;
    for (const QString& suffix : { u"-wal"_s, u"-shm"_s })
        ::unlink(QFile::encodeName(path + suffix).constData());
}

StepResult prepare(const QString& path)
{
    const StepResult directories = makeDirectories(QFileInfo(path).absolutePath());
    return directories.isDone() ? makeFile(path) : directories;
}

void restrictDirectory(const QString& directory)
{
    const QByteArray encoded = QFile::encodeName(directory);
    struct stat info { };
    // lstat() keeps a symlink from passing as a directory. The result of chmod() is ignored, so a
    // failure here goes unreported.
    if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0700)
        ::chmod(encoded.constData(), 0700);
}

bool looksLikeDatabase(const QString& path)
{
    static constexpr char header[] = "SQLite format 3"; // with its terminating NUL: 16 bytes
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // SQLite reports what is wrong
    // Only as many bytes as were read are compared: an empty file passes, and so does one cut off
    // within the header, such as the 5 bytes "SQLit".
    const QByteArray start = file.read(sizeof header);
    return start == QByteArray::fromRawData(header, qsizetype(start.size()));
}

ReadResult<QString> moveAside(const QString& path, const QDateTime& nowUtc)
{
    const QString stamp
        = path + u".corrupt-"_s + nowUtc.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString target = stamp;
    // All three names have to be free, so that the moved files share one stem. When the stamp is
    // taken, stamp-2 is tried, then stamp-3.
    for (int n = 2; exists(target) || exists(target + u"-wal"_s) || exists(target + u"-shm"_s); ++n)
        target = stamp + u'-' + QString::number(n);

    // The companions go first: a journal left beside a fresh file would be
    // replayed into it.
    for (const QString& suffix : { u"-wal"_s, u"-shm"_s }) {
        if (exists(path + suffix) && !moveWithoutReplacing(path + suffix, target + suffix))
            return ReadResult<QString>::failed(systemError(u"cannot move"_s, path + suffix));
    }
    if (!moveWithoutReplacing(path, target)) {
        // The text is built before the moves below can change errno. The main file is still at
        // path, so the companions moved earlier are sent back to it.
        const QString error = systemError(u"cannot move"_s, path);
        for (const QString& suffix : { u"-wal"_s, u"-shm"_s }) {
            if (exists(target + suffix))
                moveWithoutReplacing(target + suffix, path + suffix);
        }
        return ReadResult<QString>::failed(error);
    }
    return ReadResult<QString>::found(target);
}

} // namespace DefaultsFile
