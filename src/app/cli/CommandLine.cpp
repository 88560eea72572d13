#include "app/cli/CommandLine.h"

#include "app/cli/AccountCommand.h"
#include "app/cli/DefaultsCommand.h"
#include "platform/defaults/SqliteUserDefaults.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString helpText()
{
    return DefaultsCommand::usage(QStringList { u"tallyra [--help | --version]"_s }
               + DefaultsCommand::usageLines() + AccountCommand::usageLines())
        + u"\nWithout arguments tallyra counts keystrokes and shows today's count in the panel.\n"
          "The defaults commands use the settings store "_s
        + SqliteUserDefaults::standardPath()
        + u"\nand are safe to run while tallyra runs.\n"
          "Exit status: 0 done, 1 no value under the key or the store failed, 2 usage error.\n"_s;
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int runDefaults(const QStringList& words)
{
    const std::optional<DefaultsCommand::Command> command = DefaultsCommand::parse(words);
    if (!command)
        return 2;

    // Qt's plugins (the SQLite driver) are found through the application object.
    int argc = 1;
    char name[] = "tallyra";
    char* argv[] = { name, nullptr };
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);

    const std::unique_ptr<SqliteUserDefaults> store = SqliteUserDefaults::openStandard();
    if (!store->isPersistent()) {
        print(
            stderr, u"tallyra: the settings store "_s + store->filePath() + u" cannot be used\n"_s);
        return 1;
    }
    return DefaultsCommand::run(*command, *store);
}

} // namespace

QStringList commandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> runCommandLine(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    const QString& command = arguments.at(1);
    if (command == u"--help" || command == u"-h") {
        print(stdout, helpText());
        return 0;
    }
    if (command == u"--version") {
        print(stdout, u"tallyra " TALLYRA_VERSION "\n"_s);
        return 0;
    }
    if (command == u"defaults")
        return runDefaults(arguments.mid(2));
    if (AccountCommand::takes(command) && arguments.size() == 2)
        return AccountCommand::run(command);
    return std::nullopt;
}
