// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Console.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace Console {

// Encodes text as UTF-8 and passes it to write(), which flushes on each call; tell() adds the
// program prefix and picks standard error.
void printLine(std::FILE* stream, const QString& line)
{
    write(stream, QByteArray(line.toUtf8() + '\n'));
}

void tell(const QString& message)
{
    printLine(stderr, u"tallyra: "_s + message);
}

void write(std::FILE* stream, QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace Console
