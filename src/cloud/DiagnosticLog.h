#pragma once

class QString;

// Diagnostic lines on standard output: UTF-8, one line each, flushed at once.
namespace DiagnosticLog {

void writeLine(const QString& line);

} // namespace DiagnosticLog
