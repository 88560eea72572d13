// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmulatorBenchmark.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace EmulatorBenchmark {
namespace {

// Prepares servers for a benchmark run: run() checks the command line, then has addressOf() pair
// each requested server with its script name and environment variable. A variable that already
// holds a value leaves its server alone; otherwise StartedServers runs the script and copies the
// address from the file it leaves into that variable, before the benchmarks run. StartedServers is
// local to run(), so every return, an early failure included, stops what was started.
struct Address {
    QString name;
    const char* variable;
};

Address addressOf(Server server)
{
    switch (server) {
    case Server::firestore:
        return { u"firestore"_s, "FIRESTORE_EMULATOR_HOST" };
    case Server::auth:
        return { u"auth"_s, "FIREBASE_AUTH_EMULATOR_HOST" };
    case Server::oauth:
        return { u"oauth"_s, "TALLYRA_OAUTH_SERVER" };
    }
    Q_UNREACHABLE();
}

// The servers this run started, stopped when the run returns.
class StartedServers final {
public:
    StartedServers() = default;
    Q_DISABLE_COPY_MOVE(StartedServers)

    ~StartedServers()
    {
        for (const QString& name : std::as_const(m_started))
            QProcess::execute(script(), { u"stop"_s, name, m_dir.path() });
    }

    // False, said on stderr, when the server did not come up.
    bool start(const Address& address)
    {
        const QByteArray name = address.name.toUtf8();
        if (QProcess::execute(script(), { u"start"_s, address.name, m_dir.path() }) != 0) {
            qCritical("the %s server did not start", name.constData());
            return false;
        }
        // Noted before the address is read, so the destructor also stops a server whose file is
        // missing or malformed.
        m_started << address.name;
        // emulator.sh writes "export VARIABLE=value".
        QFile env(m_dir.path() + u'/' + address.name + u".env"_s);
        const QByteArray line
            = env.open(QIODevice::ReadOnly) ? env.readAll().trimmed() : QByteArray();
        // The first equals sign ends the name: "export A=b=c" has it at 8, and mid(9) gives "b=c".
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            qCritical("the %s server left no address", name.constData());
            return false;
        }
        qputenv(address.variable, line.mid(equals + 1));
        return true;
    }

private:
    static QString script()
    {
        return QStringLiteral(TALLYRA_SOURCE_DIR) + u"/tests/fixtures/emulator.sh"_s;
    }

    // The destructor's body runs before members are destroyed, so this directory still exists
    // while the stop commands use it.
    QTemporaryDir m_dir;
    QStringList m_started;
};

} // namespace

int run(int argc, char** argv, std::initializer_list<Server> servers)
{
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the run here, before the cost of starting a server.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StartedServers started;
    for (const Server server : servers) {
        const Address address = addressOf(server);
        if (qEnvironmentVariableIsEmpty(address.variable) && !started.start(address))
            return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace EmulatorBenchmark
