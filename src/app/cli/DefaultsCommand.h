#pragma once

#include <QStringList>

class UserDefaults;

// "tallyra defaults ...": reads and changes the user-defaults store.
namespace DefaultsCommand {

// One line per defaults command, each beginning "tallyra defaults".
QStringList usageLines();

// "Usage: " and the lines given, aligned below each other, with a newline.
QString usage(const QStringList& lines);

// Runs the words after "defaults" against store. Exit codes: 0 done, 1 no
// value under the key or the store failed, 2 a usage error.
int run(const QStringList& words, UserDefaults& store);

} // namespace DefaultsCommand
