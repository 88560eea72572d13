// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

// The diagnostic lines whose text the product fixes, on standard output:
// UTF-8, one line each, flushed at once. Other diagnostics go to a logging
// category.
namespace DiagnosticLog {

void writeLine(const QString& line);

} // namespace DiagnosticLog
