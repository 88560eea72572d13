// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DefaultsRead.h"

#include "support/TestEnvironment.h"

#include <QDebug>
#include <QProcess>

using namespace Qt::StringLiterals;

// Runs the program as a child process and takes its standard output as the value. Just one newline
// is cut from the end, so those belonging to the value survive. Running past 30 seconds counts as
// a failure.
std::optional<QByteArray> defaultsRead(const QString& key)
{
    QProcess process;
    process.start(
        TestEnvironment::binaryPath(u"src/app/tallyra"_s), { u"defaults"_s, u"read"_s, key });
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << "tallyra defaults read failed:" << process.readAllStandardError();
        return std::nullopt;
    }
    QByteArray out = process.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}
