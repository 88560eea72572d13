// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandLine.h"

#include "app/cli/AccountCommand.h"
#include "app/cli/CommandApplication.h"
#include "app/cli/CommandOutput.h"
#include "app/cli/DefaultsCommand.h"
#include "app/cli/ExportCommand.h"
#include "app/cli/StatsCommand.h"
#include "base/ApplicationProperties.h"
#include "base/Clock.h"
#include "base/Console.h"
#include "platform/PlatformBackends.h"
#include "platform/defaults/UserDefaults.h"
#include "typing/StoredRecords.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Declared ahead because helpText() and runAccount() need it, while its body needs the table of
// commands, which in turn refers to runAccount().
QStringList usageLines();

QString helpText()
{
    return CommandOutput::usage(usageLines())
        + u"\nWithout arguments tallyra counts keystrokes and shows today's count in the panel.\n"
          "The commands use the settings store "_s
        + PlatformBackends::userDefaultsPath()
        + u"\nand are safe to run while tallyra runs.\n"
          "Exit status: 0 done, 1 no value under the key, the store failed or no running\n"
          "instance, 2 usage error.\n"_s;
}

// Runs with the standard store open; 1 when it cannot be used.
int withStore(const std::function<int(UserDefaults&)>& command)
{
    // Declared before the store so that it is destroyed after it: the database driver is a plugin
    // found through the application object. It is null when an application already exists.
    const std::unique_ptr<QCoreApplication> app = commandApplication();

    // Its own store: a command waits out another process's lock.
    const std::unique_ptr<UserDefaults> store = PlatformBackends::openUserDefaultsForCommand();
    if (const QString unusable = store->unusableLocation(); !unusable.isEmpty()) {
        Console::tell(u"the settings store "_s + unusable + u" cannot be used"_s);
        return 1;
    }
    return command(*store);
}

int runDefaults(const QStringList& words)
{
    const std::optional<DefaultsCommand::Command> command = DefaultsCommand::parse(words);
    // parse() gives none for a help request as well as for wrong words. Only a lone --help exits
    // with 0; anything else it turns down exits with 2.
    if (!command)
        return words == QStringList { u"--help"_s } ? 0 : 2;
    // The lambda may refer to locals, since withStore() runs it before it returns.
    return withStore([&](UserDefaults& store) { return DefaultsCommand::run(*command, store); });
}

// The records for a report; those that do not decode are named on stderr.
QList<TypingRecord> reportedRecords(const UserDefaults& store)
{
    const StoredRecords::Loaded loaded = StoredRecords::loadWithDamaged(store);
    // Damaged records do not stop the report: it goes on with those that decoded, and the exit
    // code stays 0. The note goes through Console, apart from the report itself.
    if (!loaded.damagedKeys.isEmpty())
        Console::tell(u"left out %1 damaged record(s): "_s.arg(loaded.damagedKeys.size())
            + loaded.damagedKeys.join(u", "_s));
    return loaded.records;
}

int runStats(const QStringList& words)
{
    const std::optional<bool> asJson = StatsCommand::parse(words);
    if (!asJson)
        return words == QStringList { u"--help"_s } ? 0 : 2;
    return withStore([&](UserDefaults& store) {
        const StatsCommand::Stats stats
            = StatsCommand::compute(reportedRecords(store), Clock::current().now());
        if (*asJson)
            CommandOutput::outBytes(StatsCommand::json(stats));
        else
            CommandOutput::out(StatsCommand::text(stats));
        return 0;
    });
}

int runExport(const QStringList& words)
{
    const std::optional<ExportCommand::Options> options = ExportCommand::parse(words);
    // Unlike defaults and stats, --help may stand anywhere among the words here: when parse()
    // gives none, "--help" beside other words still exits with 0.
    if (!options)
        return words.contains(u"--help"_s) ? 0 : 2;
    return withStore([&](UserDefaults& store) {
        const QList<TypingRecord> records = ExportCommand::select(reportedRecords(store), *options);
        CommandOutput::outBytes(options->format == ExportCommand::Options::Format::csv
                ? ExportCommand::csv(records)
                : ExportCommand::json(records));
        return 0;
    });
}

// Asks the running Tallyra (it holds the session).
int runAccount(const QString& verb, const QStringList& words)
{
    if (!words.isEmpty())
        return CommandOutput::usageError(
            u"unknown use of "_s + verb + u": "_s + words.join(u' '), usageLines());
    return AccountCommand::run(verb);
}

// Every command: the one table that --help, the manual page and the shell
// completion follow (the tests hold the last two to it).
struct Command {
    // Compared exactly with the first word typed, and with the second word of each usage line.
    QString name;
    // May return lines of other commands too, as the three account entries share one function;
    // usageLines() picks out the right ones.
    QStringList (*usage)();
    std::function<int(const QStringList& words)> run;
};

Command accountCommand(const QString& verb)
{
    // The verb is captured by value because the table keeps this function long after the argument
    // is gone.
    return { verb, AccountCommand::usageLines,
        [verb](const QStringList& words) { return runAccount(verb, words); } };
}

const QList<Command>& commands()
{
    static const QList<Command> all {
        { u"defaults"_s, DefaultsCommand::usageLines, runDefaults },
        { u"stats"_s, StatsCommand::usageLines, runStats },
        { u"export"_s, ExportCommand::usageLines, runExport },
        accountCommand(u"account"_s),
        accountCommand(u"signin"_s),
        accountCommand(u"signout"_s),
    };
    return all;
}

QStringList usageLines()
{
    QStringList lines { u"tallyra [--help | --version]"_s };
    for (const Command& command : commands()) {
        for (const QString& line : command.usage()) {
            // Section 1 is the second word: "signin" in "tallyra signin". Each account entry
            // returns all three account lines, so without this test they would be listed three
            // times, nine lines in place of three. A usage line whose second word is not its
            // command's name would be missing from the help.
            if (line.section(u' ', 1, 1) == command.name)
                lines << line;
        }
    }
    return lines;
}

bool isOwnSchemeUrl(const QString& argument)
{
    const QUrl url(argument, QUrl::StrictMode);
    return url.isValid()
        && url.scheme().compare(ApplicationProperties::bundled().urlScheme, Qt::CaseInsensitive)
        == 0;
}

// Qt aborts without a display it can reach; say what is missing instead.
bool hasGraphicalSession()
{
    // One of the three is enough, and a variable that is set but empty counts as missing.
    // QT_QPA_PLATFORM is accepted because a platform such as offscreen needs no display.
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// None means that the graphical application may start; a number is the exit code to leave with. A
// display that is named but cannot be reached is told apart from having none.
std::optional<int> startApplication()
{
    if (hasGraphicalSession()) {
        const std::optional<QString> unreachable = PlatformBackends::unreachableDisplay();
        if (!unreachable)
            return std::nullopt;
        Console::tell(u"cannot reach the display ("_s + *unreachable + u')');
        return 1;
    }
    Console::tell(u"needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); the "
                  "defaults, stats and export commands work without one"_s);
    return 1;
}

} // namespace

QStringList commandLineArguments(int argc, char* argv[])
{
    // The program name stays at index 0; runCommandLine() skips it with mid(1).
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The order of the tests matters: no words, then the plain options, then the commands, and last
// the URLs. None tells the caller to start the application, any number is the exit code.
std::optional<int> runCommandLine(const QStringList& arguments)
{
    const QStringList words = arguments.mid(1);
    if (words.isEmpty())
        return startApplication();
    const QString& first = words.first();
    const bool plainOption = first == u"--help" || first == u"-h" || first == u"--version";
    // These options stand alone: "tallyra --version stats" is a usage error and does not print the
    // version.
    if (plainOption && words.size() > 1)
        return CommandOutput::usageError(
            u"unknown use of "_s + first + u": "_s + words.mid(1).join(u' '), usageLines());
    if (first == u"--help" || first == u"-h") {
        CommandOutput::out(helpText());
        return 0;
    }
    if (first == u"--version") {
        CommandOutput::out(u"tallyra " TALLYRA_VERSION "\n"_s);
        return 0;
    }
    // The command gets the words after its name: "tallyra export --help" runs export with just
    // "--help".
    for (const Command& command : commands()) {
        if (command.name == first)
            return command.run(words.mid(1));
    }
    // There is at least one word here, so this cannot hold for an empty list. One word that is not
    // such a URL is enough to refuse the start.
    if (std::all_of(words.cbegin(), words.cend(), isOwnSchemeUrl))
        return startApplication();
    // The search finds a word, since the test above failed, so the iterator can be dereferenced.
    // It names the first offender: for a URL, "foo" and "--bar" that is "foo", reported as an
    // unknown command.
    const QString& unknown = *std::find_if_not(words.cbegin(), words.cend(), isOwnSchemeUrl);
    return CommandOutput::usageError(
        (unknown.startsWith(u'-') ? u"unknown option "_s : u"unknown command "_s) + unknown,
        usageLines());
}

QList<QUrl> ownSchemeUrls(const QStringList& arguments)
{
    // Other arguments, such as the program name, are passed over without a message; order and
    // duplicates are kept.
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        if (isOwnSchemeUrl(argument))
            urls << QUrl(argument, QUrl::StrictMode);
    }
    return urls;
}
