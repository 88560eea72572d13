// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <cstdio>

class QString;

// What Tallyra tells whoever started it, on standard output or standard
// error: UTF-8, flushed at once so the lines of both streams stay in order.
// Messages for the user go here; diagnostics for developers go to the
// component's logging category.
namespace Console {

// Text followed by a newline.
void printLine(std::FILE* stream, const QString& line);
// One message for the user on standard error, after the program's name
// ("tallyra: the settings store ... cannot be used"): the one form every
// such line takes.
void tell(const QString& message);
// Bytes as they are, such as a command's output.
void write(std::FILE* stream, QByteArrayView bytes);

} // namespace Console
