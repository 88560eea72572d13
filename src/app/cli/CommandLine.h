#pragma once

#include <QStringList>

#include <optional>

// The program's arguments (argv[0] first) as text.
QStringList commandLineArguments(int argc, char* argv[]);

// Runs the command-line forms that do not start the application: --help,
// --version and "defaults ...". Returns their exit code, or none when the
// arguments are not such a command and the application should start. Needs
// no application object or display; makes a core one while it runs if none
// exists.
std::optional<int> runCommandLine(const QStringList& arguments);
