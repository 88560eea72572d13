// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/DiagnosticLog.h"

#include "base/Console.h"

namespace DiagnosticLog {

// Passes the line to the console printer, aimed at standard output.
void writeLine(const QString& line)
{
    Console::printLine(stdout, line);
}

} // namespace DiagnosticLog
