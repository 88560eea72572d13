// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// The program's arguments (argv[0] first) as text.
QStringList commandLineArguments(int argc, char* argv[]);

// Runs the command-line forms that do not start the application (--help,
// --version, "defaults ...", "stats", "export") and refuses every argument
// that is neither such a command nor a URL of the application's own scheme.
// Returns the exit code, or none when the application should start. Needs no
// application object or display; makes a core one while it runs if none
// exists.
std::optional<int> runCommandLine(const QStringList& arguments);

// The arguments that are URLs with the application's own scheme (the
// sign-in redirect comes back as one); nothing else is ever handed on.
QList<QUrl> ownSchemeUrls(const QStringList& arguments);
