// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DefaultsCommand.h"

#include "app/cli/CommandOutput.h"
#include "base/Console.h"
#include "platform/defaults/UserDefaults.h"

#include <QLocale>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace DefaultsCommand {
namespace {

// Turns the words after "defaults" into a Command and applies it to a UserDefaults store. parse
// checks the verb and the word count and converts the text of a write into a typed QVariant, so
// malformed input ends before run touches the store. run returns the exit code, with write and
// delete sharing one path. Bad usage goes through fail with code 2, which adds the usage lines; a
// missing key uses code 1 and prints the message alone.
int fail(int code, const QString& message)
{
    if (code == 2)
        return CommandOutput::usageError(message, usageLines());
    Console::tell(message);
    return code;
}

QByteArray formatted(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::Double:
        // Writes the fewest digits that read back as the same double, so 0.1 prints as 0.1 and not
        // as 0.10000000000000001.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString().toUtf8();
    }
}

// The value a "write KEY --TYPE TEXT" stores, or an invalid QVariant.
QVariant parsedValue(const QString& option, const QString& text)
{
    bool ok = false;
    // Empty text is accepted for --data and --string: a QVariant holding an empty value is still
    // valid.
    if (option == u"--data")
        return text.toUtf8();
    if (option == u"--string")
        return text;
    // Any other spelling, such as "TRUE" or "1", matches no later branch either and ends as the
    // invalid QVariant.
    if (option == u"--bool" && (text == u"true" || text == u"false"))
        return text == u"true";
    if (option == u"--integer") {
        const qint64 number = text.toLongLong(&ok);
        // Text that is no number or does not fit 64 bits clears ok and is refused, not stored as
        // 0.
        return ok ? QVariant(number) : QVariant();
    }
    if (option == u"--double") {
        const double number = QLocale::c().toDouble(text, &ok);
        return ok ? QVariant(number) : QVariant();
    }
    return {};
}

int read(const UserDefaults& store, const QString& key)
{
    const QVariant value = store.value(key);
    if (!value.isValid())
        return fail(1, u"no value under "_s + key);
    CommandOutput::outBytes(formatted(value) + '\n');
    return 0;
}

int change(UserDefaults& store, const QString& key, const QVariant& value)
{
    UserDefaults::WriteResult result = UserDefaults::WriteResult::stored;
    // An invalid value means delete: parse leaves it unset for that verb and refuses a write whose
    // text did not convert. The lookup before removal makes deleting an absent key an error.
    if (value.isValid())
        result = store.setValue(key, value);
    else if (store.value(key).isValid())
        result = store.removeObject(key);
    else
        return fail(1, u"no value under "_s + key);
    // The store has reported the reason; the command must not look done.
    return result == UserDefaults::WriteResult::stored ? 0 : 1;
}

} // namespace

QStringList usageLines()
{
    return { u"tallyra defaults list"_s, u"tallyra defaults read KEY"_s,
        u"tallyra defaults write KEY --data TEXT | --string TEXT | --bool true|false"_s,
        u"tallyra defaults write KEY --integer NUMBER | --double NUMBER"_s,
        u"tallyra defaults delete KEY"_s };
}

std::optional<Command> parse(const QStringList& words)
{
    using Verb = Command::Verb;
    // value(0) yields an empty string for an empty list, where indexing would be out of range.
    const QString verb = words.value(0);
    if (verb == u"--help" && words.size() == 1) {
        CommandOutput::out(CommandOutput::usage(usageLines()));
        return std::nullopt;
    }
    if (verb == u"list" && words.size() == 1)
        return Command { Verb::list, {}, {} };
    if (verb == u"read" && words.size() == 2)
        return Command { Verb::read, words[1], {} };
    if (verb == u"delete" && words.size() == 2)
        return Command { Verb::remove, words[1], {} };
    if (verb == u"write" && words.size() == 4) {
        QVariant value = parsedValue(words[2], words[3]);
        if (value.isValid())
            return Command { Verb::write, words[1], std::move(value) };
        fail(2, u"cannot write "_s + words[2] + u' ' + words[3]);
        return std::nullopt;
    }
    // A known verb with the wrong number of words ends here too, such as "read" without a key.
    fail(2,
        words.isEmpty() ? u"defaults needs a command"_s
                        : u"unknown use of defaults: "_s + words.join(u' '));
    return std::nullopt;
}

int run(const Command& command, UserDefaults& store)
{
    switch (command.verb) {
    case Command::Verb::list: {
        // QVariantMap keeps its keys sorted.
        const QVariantMap entries = store.dictionaryRepresentation();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            CommandOutput::outBytes(it.key().toUtf8() + '\n');
        return 0;
    }
    case Command::Verb::read:
        return read(store, command.key);
    case Command::Verb::write:
    case Command::Verb::remove:
        return change(store, command.key, command.value);
    }
    // No enumerator gets here; the line gives every path a return value.
    return 1;
}

} // namespace DefaultsCommand
