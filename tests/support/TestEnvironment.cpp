#include "support/TestEnvironment.h"

#include <QtTest>

namespace TestEnvironment {

QString required(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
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

} // namespace TestEnvironment
