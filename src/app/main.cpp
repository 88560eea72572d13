// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationMain.h"
#include "app/cli/CommandLine.h"

int main(int argc, char* argv[])
{
    // The command-line forms need no display, so they run before any
    // application object exists.
    if (const std::optional<int> code = runCommandLine(commandLineArguments(argc, argv)))
        return *code;
    return runApplication(argc, argv);
}
