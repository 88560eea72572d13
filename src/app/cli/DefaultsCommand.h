// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class UserDefaults;

// "tallyra defaults ...": reads and changes the user-defaults store.
namespace DefaultsCommand {

struct Command {
    enum class Verb { list, read, write, remove };
    Verb verb = Verb::list;
    QString key;
    QVariant value; // what write stores
};

// One line per defaults command, each beginning "tallyra defaults".
QStringList usageLines();

// The command the words after "defaults" name; none, after printing the
// reason and the usage on stderr, when they name none (or after printing the
// usage on stdout for "--help").
std::optional<Command> parse(const QStringList& words);

// Runs command against store. Exit codes: 0 done, 1 no value under the key
// or the store failed.
int run(const Command& command, UserDefaults& store);

} // namespace DefaultsCommand
