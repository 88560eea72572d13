// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandOutput.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace CommandOutput {
namespace {

void write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void out(const QString& text)
{
    write(stdout, text.toLocal8Bit());
}

void outBytes(const QByteArray& bytes)
{
    write(stdout, bytes);
}

void err(const QString& text)
{
    write(stderr, text.toLocal8Bit());
}

QString usage(const QStringList& lines)
{
    return u"Usage: "_s + lines.join(u"\n       "_s) + u'\n';
}

int usageError(const QString& message, const QStringList& usageLines)
{
    err(u"tallyra: "_s + message + u'\n' + usage(usageLines));
    return 2;
}

} // namespace CommandOutput
