// The single-instance guard, with the real tallyra binary as the second
// process handing its arguments to this one.
#include "app/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestSingleInstance final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondTallyraHandsItsURLToTheRunningOne()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        // Only this user may open the socket.
        QCOMPARE(QFile::permissions(running.socketPath())
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());

        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        const QString url = u"app.tallyra.tallyra:/oauth2redirect?code=4/0Ab&state=xyz"_s;
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), { url });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QCOMPARE(received.first().first().toStringList(), QStringList { url });
        // The answer goes out through this process's event loop: keep it running.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void staleLockAndSocketAreRecovered()
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // A lock and a socket file left by a process that is gone.
        QProcess gone;
        gone.start(u"sleep"_s, { u"0.1"_s });
        QVERIFY(gone.waitForStarted());
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(dir + u"/tallyra.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(gonePid) + "\ntallyra\n"
            + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        QFile socket(dir + u"/tallyra.socket"_s);
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Outcome::running);
        QVERIFY(QFile::exists(dir + u"/tallyra.lock"_s));
    }

    void withoutAPrivateRuntimeDirectoryNoSharedOneIsUsed()
    {
        // Without XDG_RUNTIME_DIR Qt falls back to <tmp>/runtime-<user>, and to
        // none when that is not this user's directory (here a plain file, as
        // another user could plant). The shared temporary directory must not
        // take its place: whoever holds the lock there gets the redirect.
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther));
        QFile planted(shared.filePath(
            u"runtime-"_s + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] :
                { std::pair("XDG_RUNTIME_DIR", runtime), std::pair("TMPDIR", temporary) }) {
                if (value.isEmpty())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        });
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());

        SingleInstance instance;
        const QFileInfo place(QFileInfo(instance.socketPath()).path());
        QCOMPARE(place.ownerId(), uint(::geteuid()));
        QCOMPARE(
            place.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        QCOMPARE(instance.claim({}), SingleInstance::Outcome::running);
    }

    void oversizedMessageIsRefused()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        QLocalSocket client;
        client.connectToServer(running.socketPath());
        QVERIFY(client.waitForConnected());
        QByteArray header;
        QDataStream(&header, QIODevice::WriteOnly) << quint32(100 * 1024 * 1024);
        client.write(header);
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
