// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/RegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace RegularFile {

// Opens the path, checks the type of the opened descriptor and then reads up to the cap. Testing
// with fstat after the open means the type belongs to the very file that is read, even if the path
// is replaced in between. Each failure returns as a failed result, its reason taken from errno
// before the guard closes the descriptor.
ReadResult<QByteArray> read(const QString& path, qint64 maximumSize)
{
    const auto fail = [](QString why) { return ReadResult<QByteArray>::failed(std::move(why)); };
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(systemError());
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(systemError());
    if (!S_ISREG(info.st_mode))
        return fail(u"not a regular file"_s);

    QByteArray contents;
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        // The extra byte reveals an oversized file. With maximumSize 10, a file of exactly 10
        // bytes leaves room for 1, and that read returns 0 and ends the loop; an eleventh byte
        // would trip the check below.
        const qint64 room = std::min(chunk, maximumSize + 1 - contents.size());
        const qsizetype before = contents.size();
        contents.resize(before + room);
        const ssize_t got = ::read(fd, contents.data() + before, size_t(room));
        if (got < 0 && errno == EINTR) {
            contents.resize(before);
            continue;
        }
        if (got < 0)
            return fail(systemError());
        contents.resize(before + got);
        if (contents.size() > maximumSize)
            return fail(u"larger than %1 bytes"_s.arg(maximumSize));
        if (got == 0)
            return ReadResult<QByteArray>::found(std::move(contents));
    }
}

} // namespace RegularFile
