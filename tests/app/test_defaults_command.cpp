// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SqliteUserDefaults.h"
#include "support/TallyraCommand.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

// Runs the built tallyra program as a child process with defaults subcommands and checks its exit
// code, its output and what ends up in the SQLite store. Most tests compare two routes to the same
// store: the command line, and a SqliteUserDefaults opened in this process at standardPath(). Both
// must resolve to the same file. The tests depend on cleanup() to start without keys from the one
// before.
class TestDefaultsCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, even a failed one. The exact
    // listing in listIsSortedAndDeleteRemoves() and the missing file in helpAndVersion() both rely
    // on it.
    void cleanup() { QFile::remove(SqliteUserDefaults::standardPath()); }

    void writeThenRead_data()
    {
        QTest::addColumn<QStringList>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("printed");
        // In a raw string \n stays a backslash and an n, so the record is one line of text and its
        // quotes reach the program unescaped.
        const QString record
            = uR"({"id":"0C8F","dailyCount":12,"hourlyCounts":[0,0,12],"note":"a b\nc"})"_s;
        QTest::newRow("data") << QStringList { u"--data"_s, record } << QVariant(record.toUtf8())
                              << record.toUtf8();
        QTest::newRow("string") << QStringList { u"--string"_s, u"Grüße ✓"_s }
                                << QVariant(u"Grüße ✓"_s) << u"Grüße ✓"_s.toUtf8();
        // The empty value must be stored as a string rather than be taken for a missing argument;
        // reading it back prints just the newline.
        QTest::newRow("empty string")
            << QStringList { u"--string"_s, u""_s } << QVariant(u""_s) << QByteArray();
        QTest::newRow("bool true")
            << QStringList { u"--bool"_s, u"true"_s } << QVariant(true) << QByteArray("true");
        QTest::newRow("bool false")
            << QStringList { u"--bool"_s, u"false"_s } << QVariant(false) << QByteArray("false");
        // The smallest 64-bit value has no positive counterpart, so a parser that read the digits
        // first and negated them afterwards would overflow here.
        QTest::newRow("integer") << QStringList { u"--integer"_s, u"-9223372036854775808"_s }
                                 << QVariant(std::numeric_limits<qint64>::min())
                                 << QByteArray("-9223372036854775808");
        // 0.1 has no exact binary form, so this row fails if the value is printed with more digits
        // than it needs.
        QTest::newRow("double") << QStringList { u"--double"_s, u"0.1"_s } << QVariant(0.1)
                                << QByteArray("0.1");
        // The word after the type is the value even when it looks like an option: --data --bool
        // stores the six bytes of "--bool".
        QTest::newRow("option-like text") << QStringList { u"--data"_s, u"--bool"_s }
                                          << QVariant(QByteArray("--bool")) << QByteArray("--bool");
    }

    void writeThenRead()
    {
        QFETCH(QStringList, value);
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, printed);
        const TallyraRun write
            = runTallyra(QStringList { u"defaults"_s, u"write"_s, u"some key"_s } + value);
        QCOMPARE(write.err, QByteArray());
        QCOMPARE(write.exitCode, 0);

        // A store opened here reads what the child process wrote, so the stored type is checked
        // apart from how the read command prints it.
        const QVariant read
            = SqliteUserDefaults(SqliteUserDefaults::standardPath()).value(u"some key"_s);
        // QVariant converts between numeric types when it compares, so true would equal the
        // integer 1. The type is therefore compared before the value.
        QCOMPARE(read.typeId(), stored.typeId());
        QCOMPARE(read, stored);

        const TallyraRun readBack = runTallyra({ u"defaults"_s, u"read"_s, u"some key"_s });
        QCOMPARE(readBack.err, QByteArray());
        QCOMPARE(readBack.out, printed + '\n');
        QCOMPARE(readBack.exitCode, 0);
    }

    void readPrintsStoredBytesAsTheyAre()
    {
        // The explicit length of 7 keeps the zero byte and the tail; without it the array would
        // end after two bytes. The byte 0xff is not valid UTF-8, so a detour through QString would
        // change the output.
        const QByteArray bytes("\x01\xff\x00tail", 7);
        SqliteUserDefaults(SqliteUserDefaults::standardPath()).setData(u"raw"_s, bytes);
        QCOMPARE(runTallyra({ u"defaults"_s, u"read"_s, u"raw"_s }).out, bytes + '\n');
    }

    void listIsSortedAndDeleteRemoves()
    {
        {
            // The braces destroy this store before the program runs. The keys go in unsorted, and
            // the order expected below is by byte value: "Zeta" comes before "launchAtLogin"
            // because capitals sort first, and record a before record b although its date is
            // later.
            SqliteUserDefaults store(SqliteUserDefaults::standardPath());
            for (const char* key : { "typing_record_b_2026-12-20", "launchAtLogin",
                     "typing_record_a_2026-12-21", "Zeta" })
                store.setBool(QString::fromLatin1(key), true);
        }
        TallyraRun list = runTallyra({ u"defaults"_s, u"list"_s });
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out,
            QByteArray(
                "Zeta\nlaunchAtLogin\ntyping_record_a_2026-12-21\ntyping_record_b_2026-12-20\n"));

        const TallyraRun remove = runTallyra({ u"defaults"_s, u"delete"_s, u"launchAtLogin"_s });
        QCOMPARE(remove.exitCode, 0);
        QCOMPARE(remove.err, QByteArray());
        list = runTallyra({ u"defaults"_s, u"list"_s });
        QCOMPARE(
            list.out, QByteArray("Zeta\ntyping_record_a_2026-12-21\ntyping_record_b_2026-12-20\n"));
        QVERIFY(!SqliteUserDefaults(SqliteUserDefaults::standardPath())
                     .value(u"launchAtLogin"_s)
                     .isValid());
    }

    void failures_data()
    {
        // Exit code 1 means the command was well formed but found no value; 2 means the arguments
        // were rejected and the usage text is printed.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString usage = u"Usage: tallyra defaults list"_s;
        QTest::newRow("read missing")
            << QStringList { u"read"_s, u"nope"_s } << 1 << u"no value under nope"_s;
        QTest::newRow("delete missing")
            << QStringList { u"delete"_s, u"nope"_s } << 1 << u"no value under nope"_s;
        QTest::newRow("no command") << QStringList {} << 2 << usage;
        QTest::newRow("unknown command") << QStringList { u"remove"_s, u"k"_s } << 2 << usage;
        QTest::newRow("list with key") << QStringList { u"list"_s, u"k"_s } << 2 << usage;
        QTest::newRow("read without key") << QStringList { u"read"_s } << 2 << usage;
        QTest::newRow("write without type")
            << QStringList { u"write"_s, u"k"_s, u"v"_s } << 2 << usage;
        QTest::newRow("write unknown type")
            << QStringList { u"write"_s, u"k"_s, u"--float"_s, u"1"_s } << 2 << usage;
        QTest::newRow("bool not true/false")
            << QStringList { u"write"_s, u"k"_s, u"--bool"_s, u"yes"_s } << 2 << usage;
        QTest::newRow("integer not a number")
            << QStringList { u"write"_s, u"k"_s, u"--integer"_s, u"12abc"_s } << 2 << usage;
        // One more than the largest 64-bit value, 9223372036854775807, so it has to be rejected
        // rather than wrapped or clamped.
        QTest::newRow("integer too large") << QStringList { u"write"_s, u"k"_s, u"--integer"_s,
            u"9223372036854775808"_s } << 2 << usage;
        QTest::newRow("double not a number")
            << QStringList { u"write"_s, u"k"_s, u"--double"_s, u"1,5"_s } << 2 << usage;
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const TallyraRun run = runTallyra(QStringList { u"defaults"_s } + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        // The write rows all use the key k, so this shows that a rejected write stored nothing.
        QVERIFY(!SqliteUserDefaults(SqliteUserDefaults::standardPath()).value(u"k"_s).isValid());
    }

    void unusableStoreFailsTheCommand()
    {
        // A regular file stands where the data directory should be, so nothing can be created
        // beneath it, not even by root, whom permission bits would not stop. The arguments are
        // valid, hence exit code 1 and not 2.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, blocker.fileName());
        const TallyraRun run = runTallyra(
            { u"defaults"_s, u"write"_s, u"k"_s, u"--bool"_s, u"true"_s }, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(QString::fromUtf8(run.err).contains(blocker.fileName()), run.err.constData());
    }

    void helpAndVersion()
    {
        const TallyraRun help = runTallyra({ u"--help"_s });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: tallyra [--help | --version]\n"));
        QVERIFY(help.out.contains("tallyra defaults write KEY --data TEXT"));
        QVERIFY(help.out.contains(SqliteUserDefaults::standardPath().toUtf8()));
        QCOMPARE(runTallyra({ u"--version"_s }).out, QByteArray("tallyra " TALLYRA_VERSION "\n"));
        // Asking for help or the version must not create the store.
        QVERIFY(!QFile::exists(SqliteUserDefaults::standardPath()));
    }

    void worksWhileAnotherProcessWrites()
    {
        SqliteUserDefaults store(SqliteUserDefaults::standardPath());
        // The padding makes each value about 300 bytes long with a known start and end, so the
        // reader's output shows whether it got a whole value.
        const auto record = [](int n) -> QByteArray {
            return QByteArray(R"({"dailyCount":)") + QByteArray::number(n) + ','
                + QByteArray(280, ' ') + '}';
        };
        int written = 0;
        store.setData(u"typing_record_x"_s, record(written));
        for (int round = 0; round < 10; ++round) {
            QProcess reader;
            QProcess writer;
            reader.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
                { u"defaults"_s, u"read"_s, u"typing_record_x"_s });
            writer.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
                { u"defaults"_s, u"write"_s, u"launchAtLogin"_s, u"--bool"_s,
                    round % 2 ? u"true"_s : u"false"_s });
            // This process keeps writing for as long as either child runs, so their accesses
            // overlap with its own. No event loop runs here; the waitForFinished(0) calls let
            // QProcess notice an exit without blocking, and without them the loop would not end.
            while (
                reader.state() != QProcess::NotRunning || writer.state() != QProcess::NotRunning) {
                QCOMPARE(store.setData(u"typing_record_x"_s, record(++written)),
                    UserDefaults::WriteResult::stored);
                reader.waitForFinished(0);
                writer.waitForFinished(0);
            }
            QCOMPARE(reader.readAllStandardError(), QByteArray());
            QCOMPARE(writer.readAllStandardError(), QByteArray());
            QCOMPARE(reader.exitCode(), 0);
            QCOMPARE(writer.exitCode(), 0);
            const QByteArray out = reader.readAllStandardOutput();
            QVERIFY2(out.startsWith(R"({"dailyCount":)") && out.endsWith(" }\n"), out.constData());
            // The written value alternates, false in round 0 and true in round 1, so a value left
            // over from the previous round is noticed. The store was opened before the child wrote
            // and must still see the change.
            QCOMPARE(store.boolForKey(u"launchAtLogin"_s), round % 2 == 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestDefaultsCommand)
#include "test_defaults_command.moc"
