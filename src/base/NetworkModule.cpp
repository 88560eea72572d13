// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NetworkModule.h"

#include "base/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace {

enum class State { untried, installed, unavailable };
State state = State::untried; // main thread only

// Never from the environment or the working directory: the build tree's
// program directory (compiled in) for a program run from there, else the
// library directory of the installation the program belongs to.
QString moduleDirectory()
{
    const QString programDirectory = QCoreApplication::applicationDirPath();
    if (QDir(programDirectory) == QDir(QStringLiteral(TALLYRA_BUILD_PROGRAM_DIR)))
        return programDirectory;
    return QDir::cleanPath(
        programDirectory + u'/' + QStringLiteral(TALLYRA_INSTALLED_MODULE_DIR_FROM_PROGRAM));
}

bool loadFrom(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        Console::tell(
            u"the network module %1 is missing; signing in and syncing are off"_s.arg(path));
        return false;
    }
    // Every symbol resolved now, so one the program lacks fails here, not
    // in the middle of a sign-in. The library stays loaded for the process.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        Console::tell(u"the network module could not be loaded (%1); signing in and syncing "
                      "are off"_s.arg(module.errorString()));
        return false;
    }
    using Install = bool (*)(const char* programBuild);
    const auto install = reinterpret_cast<Install>(module.resolve(NetworkModule::entryPoint));
    if (!install) {
        Console::tell(u"the network module %1 has no %2; signing in and syncing are off"_s.arg(
            path, QLatin1StringView(NetworkModule::entryPoint)));
        return false;
    }
    // An update replaces the module under a program that is still running.
    if (!install(TALLYRA_BUILD_TOKEN)) {
        Console::tell(u"the network module %1 belongs to another build of Tallyra; signing in "
                      "and syncing are off until Tallyra is started again"_s.arg(path));
        return false;
    }
    return state == State::installed;
}

} // namespace

namespace NetworkModule {

bool load()
{
    if (state == State::untried) {
        const QString path = moduleDirectory() + u'/' + QLatin1StringView(fileName);
        if (!loadFrom(path))
            state = State::unavailable;
    }
    return state == State::installed;
}

void markInstalled()
{
    state = State::installed;
}

} // namespace NetworkModule
