// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance guard, with the real tallyra binary as the second
// process handing its arguments to this one.
#include "app/SingleInstance.h"
#include "base/FileLock.h"
#include "support/OutputCapture.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Checks how one process becomes the running instance, how later ones hand it arguments or ask it
// questions, and how leftovers of dead processes are overcome. Where the test process is the
// running instance, its event loop must keep turning for the other side to get an answer, so the
// checks poll instead of blocking. A signal spy shows what arrived; exit codes, error output and
// raw replies show what the other side was told. A message is a four-byte length followed by JSON,
// and a reply starts with "1".
QString runtimePath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + name;
}

// Beside the store, where every instance looks whatever its runtime directory.
QString lockPath()
{
    // This temporary does not claim anything; it just tells the path.
    return SingleInstance().lockPath();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A fixture that cannot be written would make the case meaningless, so the whole run stops.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
}

// What a second process sends: the length, big-endian, then the JSON array.
QByteArray handOverMessage(const QStringList& arguments)
{
    const QByteArray json
        = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message;
    // QDataStream writes big-endian by default. For one argument "a" the JSON is ["a"], five
    // bytes, so the message starts with 00 00 00 05 and is nine bytes long.
    QDataStream(&message, QIODevice::WriteOnly) << quint32(json.size());
    return message + json;
}

// How a client running as another user fared: refused, answered, or no connection.
enum class Foreign : char { refused = 'r', answered = 'a', unconnected = 'u' };

// Runs a client under uid and gid that sends message to the socket at path
// and reads; it writes how it fared to report. It starts in the socket's
// directory, so only that one needs to let others in. Only system calls
// after the fork: the parent has threads.
void startForeignClient(
    const QString& path, const QByteArray& message, uid_t uid, gid_t gid, int report)
{
    // The address is prepared before the fork because building it allocates memory, and another
    // thread could hold the allocator's lock at that moment.
    const QFileInfo socket(path);
    const QByteArray directory = QFile::encodeName(socket.path());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket.fileName());
    // Just the file name, resolved against the directory the child changes to. That also keeps it
    // short, as sun_path has little room; the zeroed struct supplies the terminator.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // A failed fork returns here as well; then no report arrives and the caller's wait runs out.
    if (::fork() != 0)
        return;
    // _exit() skips the destructors and exit handlers copied from the parent, which are not the
    // child's to run.
    const auto end = [report](Foreign outcome) {
        (void)!::write(report, &outcome, 1);
        ::_exit(0);
    };
    // The order matters: the directory is entered and the groups are dropped while the process
    // still has the right to, and the user id goes last because losing it ends that right. Raw
    // system calls are used since the C library's versions try to change all threads together,
    // which is no work for a forked child.
    if (::chdir(directory.constData()) != 0 || ::syscall(SYS_setgroups, 0, nullptr) != 0
        || ::syscall(SYS_setresgid, gid, gid, gid) != 0
        || ::syscall(SYS_setresuid, uid, uid, uid) != 0)
        end(Foreign::unconnected);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A failure here is reported as unconnected, not refused, so that a mere permission problem
    // cannot pass for the instance turning the client away.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        end(Foreign::unconnected);
    (void)!::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
    char answer = 0;
    // Blocks until the instance answers or closes. A closed connection or an error counts as
    // refused. MSG_NOSIGNAL above keeps a connection closed early from killing the child before it
    // can report.
    end(::recv(fd, &answer, 1, 0) == 1 && answer == '1' ? Foreign::answered : Foreign::refused);
}

} // namespace

// The cases share one lock path, so a claim must end with its case. The instances and locks are
// therefore locals, released even when a check fails.
class TestSingleInstance final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondTallyraHandsItsURLToTheRunningOne()
    {
        SingleInstance running;
        // With no arguments to hand over, the outcome running means that this process now is the
        // instance.
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        // Only this user may open the socket.
        QCOMPARE(QFile::permissions(running.socketPath())
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());

        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        const QString url = u"app.tallyra.tallyra:/oauth2redirect?code=4/0Ab&state=xyz"_s;
        QProcess second;
        // The child's messages go straight to the test's own output, where they help to explain a
        // failure.
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), { url });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QCOMPARE(received.first().first().toStringList(), QStringList { url });
        // The answer goes out through this process's event loop: keep it running.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void oneStoreIsOneInstanceWhateverTheRuntimeDirectory()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        QTemporaryDir otherRuntime;
        // A runtime directory must be open to its owner alone, or Qt does not accept it.
        QVERIFY(QFile::setPermissions(
            otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Just the child sees the other directory. It cannot find the socket by looking in its own
        // runtime directory, so the URL arriving shows that it went by the lock beside the store.
        environment.insert(u"XDG_RUNTIME_DIR"_s, otherRuntime.path());
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(
            TestEnvironment::binaryPath(u"src/app/tallyra"_s), { u"app.tallyra.tallyra:/z"_s });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
    }

    void aURLTooLongToHandOverIsToldAsSuch()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        QProcess second;
        // Linux limits a single argument to 128 KiB, 131072 bytes. With 120000 characters the
        // process can still be started, and the refusal comes from tallyra rather than from the
        // system.
        second.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
            { u"app.tallyra.tallyra://x?state="_s + QString(120000, u'A') });
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        // A code of its own, different from the 1 that the account command gives for a stopped
        // instance.
        QCOMPARE(second.exitCode(), 2);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(said.contains(u"too long"_s), qPrintable(said));
        QCOMPARE(received.size(), 0);
    }

    void staleLockAndSocketAreRecovered()
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // A lock and a socket file left by a process that is gone.
        QProcess gone;
        gone.start(u"sleep"_s, { u"0.1"_s });
        QVERIFY(gone.waitForStarted());
        // Read while the process runs, as processId() is 0 once it has finished.
        const qint64 gonePid = gone.processId();
        // Waiting also reaps the child; until then its id would still count as existing.
        QVERIFY(gone.waitForFinished());
        QFile lock(lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, application name and host name, one per line. The host is this machine, so
        // the id can be looked up here and found dead.
        lock.write(QByteArray::number(gonePid) + "\ntallyra\n"
            + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        // A plain file in the socket's place: binding to a path that exists fails, so the claim
        // has to clear it first.
        QFile socket(dir + u"/tallyra.socket"_s);
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Outcome::running);
        QVERIFY(QFile::exists(lockPath()));
    }

    void withoutAPrivateRuntimeDirectoryNoSharedOneIsUsed()
    {
        // Without XDG_RUNTIME_DIR Qt falls back to <tmp>/runtime-<user>, and to
        // none when that is not this user's directory (here a plain file, as
        // another user could plant). The shared temporary directory must not
        // take its place: whoever holds the lock there gets the redirect.
        QTemporaryDir shared;
        // Open to everybody, as a shared temporary directory is.
        QVERIFY(QFile::setPermissions(shared.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther));
        // The name is built from the effective user's account, so it is the one Qt will try under
        // TMPDIR.
        QFile planted(shared.filePath(
            u"runtime-"_s + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        // Later cases need the real environment, so it is put back even when a check returns
        // early. The guard is declared after the temporary directory and so runs before that is
        // removed.
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] :
                { std::pair("XDG_RUNTIME_DIR", runtime), std::pair("TMPDIR", temporary) }) {
                // qgetenv() gives an empty array for an unset variable, which must be unset again
                // rather than set to nothing.
                if (value.isEmpty())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        });
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        // Makes sure that the setup works: if Qt still found a directory, the rest would prove
        // nothing.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());

        SingleInstance instance;
        const QFileInfo place(QFileInfo(instance.socketPath()).path());
        QCOMPARE(place.ownerId(), uint(::geteuid()));
        // Masking leaves the two write bits, and neither may be set. The owner was checked just
        // before.
        QCOMPARE(
            place.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        QCOMPARE(instance.claim({}), SingleInstance::Outcome::running);
    }

    void lockFilesNoInstanceHoldsAreTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("unreadable") << u"unreadable"_s;
        // A live process of another machine's numbering, as a copied home brings along.
        QTest::newRow("other host") << u"other host"_s;
        QTest::newRow("garbage") << u"garbage"_s;
        QTest::newRow("fifo") << u"fifo"_s;
        QTest::newRow("symbolic link") << u"symlink"_s;
    }

    void lockFilesNoInstanceHoldsAreTakenOver()
    {
        QFETCH(QString, kind);
        const QString lock = lockPath();
        // Clears what the previous row left, since mkfifo() and link() fail when the path exists.
        QFile::remove(lock);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(u"target"_s);
        if (kind == u"empty") {
            writeFile(lock, {});
        } else if (kind == u"unreadable") {
            // Process 1 is alive on every Linux system, so the takeover cannot be put down to a
            // dead process id.
            writeFile(lock, "1\ntallyra\n" + QSysInfo::machineHostName().toUtf8() + '\n');
            QVERIFY(QFile::setPermissions(lock, QFile::Permissions()));
        } else if (kind == u"other host") {
            // The same live id under another host name: here the number says nothing about that
            // machine's processes.
            writeFile(lock, "1\ntallyra\nanother-machine\n");
        } else if (kind == u"garbage") {
            writeFile(lock, QByteArray(5000, '\xff'));
        } else if (kind == u"fifo") {
            // Opening a FIFO for reading normally blocks until a writer comes. The time limit
            // below would catch a claim that hangs on it.
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else {
            writeFile(target, "keep");
            // Creates the lock path as a link to the target, whose contents are compared at the
            // end.
            QVERIFY(QFile::link(target, lock));
        }

        QElapsedTimer clock;
        clock.start();
        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Outcome::running);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Whatever was there, the path must now hold a regular file. isFile() follows links, hence
        // the second test.
        QVERIFY(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
        if (kind == u"symlink") {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // Unchanged contents show that the lock was not written through the link.
            QCOMPARE(kept.readAll(), QByteArray("keep"));
        }
    }

    void aStoppedInstanceIsNamedAndNotWaitedForLong()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s));
        QVERIFY(first.waitForStarted());
        // Set up before the process is stopped, so a failed check cannot leave it behind in that
        // state.
        const auto end = qScopeGuard([&first] {
            ::kill(pid_t(first.processId()), SIGCONT);
            first.kill();
            first.waitForFinished();
        });
        // Listening means it holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtimePath(u"tallyra.socket"_s)), 20000);
        // A stopped process keeps its lock, and the kernel still accepts connections on its
        // listening socket, but nobody reads them. The second instance can notice this only by
        // waiting for an answer that does not come.
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

        // Collects what claim() prints from this very process; there is no child whose output
        // could be read.
        const OutputCapture errors(OutputCapture::Stream::error);
        QElapsedTimer clock;
        clock.start();
        SingleInstance second;
        // The outcome is failed, not running: the holder is alive, so its lock must not be taken
        // over.
        QCOMPARE(second.claim({ u"app.tallyra.tallyra:/x"_s }), SingleInstance::Outcome::failed);
        // Generous enough for a timeout or two, but it fails if the claim waits without end.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        const QString said = errors.lines().join(u'\n');
        QVERIFY2(said.contains(u"process %1 (stopped)"_s.arg(first.processId())), qPrintable(said));
        QVERIFY2(said.contains(lockPath()), qPrintable(said));

        // The account commands name it too.
        QProcess account;
        account.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), { u"account"_s });
        QVERIFY(account.waitForFinished(20000));
        QCOMPARE(account.exitCode(), 1);
        const QString accountSaid = QString::fromLocal8Bit(account.readAllStandardError());
        QVERIFY2(accountSaid.contains(u"process %1 (stopped)"_s.arg(first.processId())),
            qPrintable(accountSaid));
    }

    void theLockEndsWithItsHolder()
    {
        {
            // The inner block destroys the first instance, which has to free the lock for the next
            // claim.
            SingleInstance first;
            QCOMPARE(first.claim({}), SingleInstance::Outcome::running);
        }
        SingleInstance next;
        QCOMPARE(next.claim({}), SingleInstance::Outcome::running);
    }

    void silentClientsAreDroppedAndCapped()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        // Each sends half a length prefix and then nothing.
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 40; ++i) {
            auto client = std::make_unique<QLocalSocket>();
            client->connectToServer(running.socketPath());
            QVERIFY(client->waitForConnected());
            // Two of the four length bytes: the instance cannot tell yet how long the message is
            // and has to wait for more.
            client->write(QByteArray(2, '\0'));
            QVERIFY(client->waitForBytesWritten());
            silent.push_back(std::move(client));
        }
        const auto connected = [&silent] {
            // Counts on the client side, where the state changes as the event loop learns of the
            // closed connections. Both polls below rely on that.
            return std::count_if(silent.begin(), silent.end(),
                [](const auto& c) { return c->state() == QLocalSocket::ConnectedState; });
        };
        // Those over the cap go at once, the others after a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(connected() <= 16, 2000);
        // Some must remain, or dropping all clients at once would pass for a cap.
        QVERIFY(connected() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(connected(), 0, 10000);
        // Half a length must not be taken for a message, not even when the connection ends.
        QCOMPARE(received.size(), 0);

        // Then an instance that starts later still gets through.
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        // Fails if the dropped clients still count towards the cap.
        second.start(
            TestEnvironment::binaryPath(u"src/app/tallyra"_s), { u"app.tallyra.tallyra:/y"_s });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
    }

    // An instance of an earlier build spoke through Qt's local sockets: both
    // sides still understand it.
    void aLocalSocketClientIsAnswered()
    {
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        // A value from the handler becomes the reply after the "1"; nullopt leaves the arguments
        // to the signal. That is why two exchanges below make a single entry in the spy.
        running.setRequestHandler([](const QStringList& handed) -> std::optional<QByteArray> {
            if (handed == QStringList { u"account"_s })
                return QByteArray("signed out\n");
            return std::nullopt;
        });
        const std::pair<QStringList, QByteArray> exchanges[] = {
            { { u"app.tallyra.tallyra:/a"_s }, "1" },
            { { u"account"_s }, "1signed out\n" },
        };
        for (const auto& [arguments, expected] : exchanges) {
            QLocalSocket client;
            client.connectToServer(running.socketPath());
            QVERIFY(client.waitForConnected());
            client.write(handOverMessage(arguments));
            // The instance closes the connection after replying, so the disconnect marks the end
            // of the reply. What was received can still be read afterwards.
            QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(client.readAll(), expected);
        }
        QCOMPARE(received.size(), 1);
        QCOMPARE(
            received.first().first().toStringList(), QStringList { u"app.tallyra.tallyra:/a"_s });
    }

    void aLocalServerInstanceIsHandedToAndAsked()
    {
        const QString socket = SingleInstance().socketPath();
        // Holding the lock makes the claim below find a running instance, whose socket is the
        // server set up here.
        FileLock held(lockPath(), socket);
        QCOMPARE(held.tryLock().state, FileLock::State::acquired);
        QLocalServer earlier;
        earlier.setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file left at this path would make listen() fail.
        QLocalServer::removeServer(socket);
        QVERIFY(earlier.listen(socket));
        QList<QByteArray> heard;
        QObject::connect(&earlier, &QLocalServer::newConnection, &earlier, [&] {
            QLocalSocket* peer = earlier.nextPendingConnection();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &heard] {
                quint32 size = 0;
                // peek() leaves the bytes in place, so a message that arrives in pieces is looked
                // at afresh with the next signal. A JSON part of five bytes is complete at nine
                // bytes.
                QDataStream(peer->peek(4)) >> size;
                if (peer->bytesAvailable() < 4 || peer->bytesAvailable() < 4 + qint64(size))
                    return;
                heard << peer->readAll();
                peer->write(heard.last().contains("account") ? "1signed in" : "1");
                // Sends what is still waiting to be written before it closes.
                peer->disconnectFromServer();
            });
        });

        // The second process waits for its answers: this thread's loop serves them.
        std::optional<SingleInstance::Outcome> outcome;
        std::optional<QByteArray> answer;
        // claim() and request() block, and the server they wait for lives in this thread, so they
        // need another one. Their results are read after that thread has finished.
        const std::unique_ptr<QThread> second(QThread::create([&outcome, &answer] {
            SingleInstance instance;
            outcome = instance.claim({ u"app.tallyra.tallyra:/b"_s });
            answer = instance.request({ u"account"_s });
        }));
        second->start();
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), 20000);
        QCOMPARE(outcome, SingleInstance::Outcome::handedOver);
        // The leading "1" belongs to the protocol and is not part of the answer.
        QCOMPARE(answer, QByteArray("signed in"));
        // Two messages, the handed-over URL and the question, in that order; the first must match
        // the wire format byte for byte.
        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard.first(), handOverMessage({ u"app.tallyra.tallyra:/b"_s }));
    }

    // Even where the socket file is open to all, only this user's processes are served.
    void aPeerOfAnotherUserIsNotServed()
    {
        // Switching to another user id takes root, so the case is skipped for ordinary users.
        if (::geteuid() != 0)
            QSKIP("needs to run a client as another user");
        SingleInstance running;
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        const QString socket = running.socketPath();
        const QString place = QFileInfo(socket).path();
        const QFile::Permissions placePermissions = QFile::permissions(place);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(place, placePermissions); });
        // The execute bit lets the foreign client enter the directory, and the open socket file
        // lets it connect. With the file permissions out of the way, a refusal has to come from
        // the instance itself. The guard above puts the directory back.
        QVERIFY(QFile::setPermissions(place, placePermissions | QFile::ExeOther));
        QCOMPARE(::chmod(QFile::encodeName(socket).constData(), 0666), 0);

        int report[2];
        // Non-blocking, so a poll before the report returns at once and the event loop can go on
        // serving. The forked child still has the writing end, since close-on-exec takes effect
        // just at an exec.
        QCOMPARE(::pipe2(report, O_NONBLOCK | O_CLOEXEC), 0);
        const auto closeReport = qScopeGuard([&report] {
            ::close(report[0]);
            ::close(report[1]);
        });
        startForeignClient(
            socket, handOverMessage({ u"app.tallyra.tallyra:/c"_s }), 65534, 65534, report[1]);
        // Zero is none of the three letters, so it stands for "no report yet".
        Foreign outcome {};
        // QTRY evaluates its condition again after success. The report is a single byte, so the
        // first test remembers it instead of reading a second time.
        const auto reported
            = [&] { return outcome != Foreign {} || ::read(report[0], &outcome, 1) == 1; };
        QTRY_VERIFY_WITH_TIMEOUT(reported(), 10000);
        // Refused also rules out unconnected: the client did reach the socket and got no "1".
        QCOMPARE(outcome, Foreign::refused);
        QCOMPARE(received.size(), 0);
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
        // Announces 104857600 bytes and sends none of them, so the length alone must be enough for
        // the instance to hang up.
        QDataStream(&header, QIODevice::WriteOnly) << quint32(100 * 1024 * 1024);
        client.write(header);
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
