// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestEnvironment.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestEnvironment {

// Turns environment variables into values and paths for tests. sourcePath() and binaryPath() each
// join a relative path to a root from required(), and artifactPath() builds on binaryPath(), so a
// missing root ends the process instead of giving a path in the wrong place.
QString required(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    // A variable that is set but empty counts as missing too.
    if (value.isEmpty())
        qFatal("%s is not set: run this test through ctest, which starts its fixtures", variable);
    return value;
}

QString sourcePath(const QString& relative)
{
    return required("TALLYRA_SOURCE_DIR") + u'/' + relative;
}

QString binaryPath(const QString& relative)
{
    return required("TALLYRA_BINARY_DIR") + u'/' + relative;
}

QString artifactPath(const QString& name)
{
    const QString dir = binaryPath(u"test-artifacts"_s);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

} // namespace TestEnvironment
