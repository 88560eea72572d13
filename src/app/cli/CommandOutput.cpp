// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandOutput.h"

#include "base/Console.h"

using namespace Qt::StringLiterals;

namespace CommandOutput {

// Picks the stream and the encoding for what commands print: text becomes UTF-8, bytes pass
// unchanged, and usage errors go to stderr.
void out(const QString& text)
{
    Console::write(stdout, text.toUtf8());
}

void outBytes(const QByteArray& bytes)
{
    Console::write(stdout, bytes);
}

void err(const QString& text)
{
    Console::write(stderr, text.toUtf8());
}

QString usage(const QStringList& lines)
{
    // Seven spaces, the width of "Usage: ", put later lines under the first.
    return u"Usage: "_s + lines.join(u"\n       "_s) + u'\n';
}

int usageError(const QString& message, const QStringList& usageLines)
{
    Console::tell(message);
    err(usage(usageLines));
    return 2;
}

} // namespace CommandOutput
