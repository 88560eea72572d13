// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What isolated.sh and the CTest fixtures set up for a test program.
namespace TestEnvironment {

// The value of an environment variable that a fixture must have set; fails
// the running test with a message naming the variable when it is missing.
QString required(const char* variable);

// A file under the source tree, e.g. "resources/MenubarIcon.svg".
QString sourcePath(const QString& relative);

// A file under the build tree, e.g. "src/app/tallyra".
QString binaryPath(const QString& relative);

// Where a test keeps a file for people to look at afterwards (a screenshot):
// test-artifacts/ under the build tree, made when missing.
QString artifactPath(const QString& name);

} // namespace TestEnvironment
