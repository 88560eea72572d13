// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TallyraCommand.h"

#include "support/TestEnvironment.h"

#include <QProcess>

using namespace Qt::StringLiterals;

// Runs the binary and returns its exit code with both output streams. After a timeout or crash the
// result is a default TallyraRun, with exit code -1 and no output, even if the program had printed
// something.
TallyraRun runTallyra(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}
