// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// How every command writes: through the console (UTF-8, flushed at once),
// and usage errors as one "tallyra: " line and the usage on stderr.
namespace CommandOutput {

void out(const QString& text);
void outBytes(const QByteArray& bytes);
void err(const QString& text);

// "Usage: " and the lines given, aligned below each other, with a newline.
QString usage(const QStringList& lines);

// Prints message and the usage on stderr; returns 2, the usage-error status.
int usageError(const QString& message, const QStringList& usageLines);

} // namespace CommandOutput
