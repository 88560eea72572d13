// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the real binary: what it refuses before any GUI object
// exists, and the stats and export of the local records.
#include "app/SingleInstance.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/TallyraCommand.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// No display and no platform plugin asked for: what a console login has.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
        environment.remove(name);
    return environment;
}

// Splits the count over hours 9 and 10 so that the parts add up again even when it is odd: 23
// becomes 11 and 12. The date is counted back in UTC, and an empty name falls back to the device
// string.
TypingRecord record(const QString& device, int daysAgo, qint64 count, QString name = {})
{
    QList<qint64> hours(TypingRecord::hoursPerDay, 0);
    hours[9] = count / 2;
    hours[10] = count - count / 2;
    const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    return TypingRecord(u"ID-"_s + device, device, date, count, hours,
        DeviceInfo { device, name.isEmpty() ? device : name, u"12"_s });
}

// Fills the defaults file that the child reads. Each good record gets a key made of the prefix,
// its device id and its date key, so one device can have several days. The defaults object is gone
// when this returns, before a test starts its child.
void store(const QList<TypingRecord>& records)
{
    SqliteUserDefaults defaults(SqliteUserDefaults::standardPath());
    for (const TypingRecord& r : records)
        defaults.setData(u"typing_record_"_s + r.deviceId() + u'_' + r.dateKey(), *r.toJson());
    // Damaged records: left out, and named on stderr by stats and export.
    defaults.setString(u"typing_record_text"_s, u"12"_s);
    // Valid JSON, but with the daily count as its sole field. The boolean after it has no record
    // prefix and must not turn up in the damage report.
    defaults.setData(u"typing_record_broken"_s, "{\"dailyCount\":1}");
    defaults.setBool(u"launchAtLogin"_s, true);
}

// Ends the whole run on failure, because the QtTest check macros return without a value and so
// cannot be used in a function that returns a string.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// Reads from the source tree, for files that are checked as written.
QString readSource(const QString& relative)
{
    return readFile(TestEnvironment::sourcePath(relative));
}

// Reads from the build tree, for files whose content is settled by the build, such as the manual
// page with its version filled in.
QString readBuilt(const QString& relative)
{
    return readFile(TestEnvironment::binaryPath(relative));
}

// Compared with the whole of stderr, so further output there fails the test. The keys are in
// alphabetical order, not in the order store() writes them.
const QByteArray damagedReport
    = "tallyra: left out 2 damaged record(s): typing_record_broken, typing_record_text\n";

// Uses UTC as record() does; with the local date, expected and stored days would differ for part
// of the day away from UTC.
QString daysAgo(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(-days).date().toString(Qt::ISODate);
}

} // namespace

// Each test runs the binary as a child and checks its exit code and streams. Tests about records
// call store() first and then start the child, which reads the same defaults path; the others need
// no records. Code 2 stands for a refused command line, 1 for a missing or unreachable display,
// and 0 for success.
class TestCommandLine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function and every data row, so records stored by one row
    // cannot add to the sums or rows of the next.
    void cleanup() { QFile::remove(SqliteUserDefaults::standardPath()); }

    // The message column is a fragment that must occur somewhere in stderr, not the full text.
    void refusedBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option")
            << QStringList { u"--bogus"_s } << u"unknown option --bogus"_s;
        QTest::newRow("unknown command") << QStringList { u"frob"_s } << u"unknown command frob"_s;
        QTest::newRow("another scheme's URL") << QStringList { u"https://example.com/x"_s }
                                              << u"unknown command https://example.com/x"_s;
        // The app's own URL is accepted when it stands alone, as the redirect row further down
        // shows; an argument after it is still checked.
        QTest::newRow("own URL with junk")
            << QStringList { u"app.tallyra.tallyra:/oauth2redirect"_s, u"-x"_s }
            << u"unknown option -x"_s;
        QTest::newRow("stats option")
            << QStringList { u"stats"_s, u"--csv"_s } << u"unknown use of stats: --csv"_s;
        QTest::newRow("export format")
            << QStringList { u"export"_s, u"--format"_s, u"xml"_s } << u"format xml"_s;
        // Well formed, but February has no 30th day, so checking the pattern of digits would not
        // be enough.
        QTest::newRow("export no date")
            << QStringList { u"export"_s, u"--from"_s, u"2024-02-30"_s } << u"2024-02-30"_s;
        QTest::newRow("export missing value")
            << QStringList { u"export"_s, u"--to"_s } << u"--to needs a value"_s;
        QTest::newRow("version with more")
            << QStringList { u"--version"_s, u"extra"_s } << u"unknown use of --version: extra"_s;
        QTest::newRow("help with more")
            << QStringList { u"--help"_s, u"extra"_s } << u"unknown use of --help: extra"_s;
        QTest::newRow("export --from twice") << QStringList { u"export"_s, u"--from"_s,
            u"2024-03-01"_s, u"--from"_s, u"2024-03-02"_s }
                                             << u"--from is given twice"_s;
        QTest::newRow("export --format twice")
            << QStringList { u"export"_s, u"--format"_s, u"csv"_s, u"--format"_s, u"json"_s }
            << u"--format is given twice"_s;
        // Both dates are valid by themselves; the refusal comes from comparing them.
        QTest::newRow("export reversed") << QStringList { u"export"_s, u"--from"_s, u"2024-03-02"_s,
            u"--to"_s, u"2024-03-01"_s } << u"is after"_s;
    }

    void refusedBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const TallyraRun run = runTallyra(arguments, withoutDisplay());
        QCOMPARE(run.exitCode, 2);
        // Nothing may go to stdout, so a pipe or a redirected export file does not receive the
        // usage text as data.
        QCOMPARE(run.out, QByteArray());
        const QString err = QString::fromLocal8Bit(run.err);
        QVERIFY2(err.startsWith(u"tallyra: "_s) && err.contains(message), run.err.constData());
        // The leading line break makes sure that the usage starts on a line of its own, after the
        // message.
        QVERIFY2(err.contains(u"\nUsage: tallyra"_s), run.err.constData());
    }

    void withoutDisplayTheAppSaysWhatItNeeds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList {};
        // A valid redirect URL passes the argument check, so it must fail for want of a display,
        // with code 1 instead of 2.
        QTest::newRow("redirect") << QStringList {
            u"app.tallyra.tallyra:/oauth2redirect?code=1"_s
        };
    }

    void withoutDisplayTheAppSaysWhatItNeeds()
    {
        QFETCH(QStringList, arguments);
        const TallyraRun run = runTallyra(arguments, withoutDisplay());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("needs a graphical session"), run.err.constData());
    }

    void aDisplayThatDoesNotAnswerIsSaid_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        // The test relies on no server answering under number 199, for X11 as for Wayland.
        QTest::newRow("X11") << u"DISPLAY"_s << u":199"_s;
        QTest::newRow("Wayland") << u"WAYLAND_DISPLAY"_s << u"wayland-199"_s;
    }

    void aDisplayThatDoesNotAnswerIsSaid()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        // Starting from an environment without display variables leaves exactly one set, so the
        // message can be checked for naming that one with its value.
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(variable, value);
        const TallyraRun run = runTallyra({}, environment);
        QCOMPARE(run.exitCode, 1);
        const QByteArray said = "tallyra: cannot reach the display (" + variable.toUtf8() + '='
            + value.toUtf8() + ')';
        QVERIFY2(run.err.startsWith(said), run.err.constData());
    }

    void commandHelpIsUsageOnStdout_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : { "defaults", "stats", "export" })
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void commandHelpIsUsageOnStdout()
    {
        QFETCH(QString, command);
        // Help must work on a console too, and as requested output it goes to stdout with code 0,
        // unlike the usage printed after an error.
        const TallyraRun run = runTallyra({ command, u"--help"_s }, withoutDisplay());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.startsWith(QByteArray("Usage: tallyra " + command.toUtf8())),
            run.out.constData());
    }

    // --help is the table; the manual page and the completion must not drift from it.
    void theManualAndTheCompletionFollowTheHelp()
    {
        const TallyraRun help = runTallyra({ u"--help"_s }, withoutDisplay());
        QCOMPARE(help.exitCode, 0);
        // Keeps the text up to the first blank line, which is the usage table; later paragraphs of
        // the help are not compared.
        const QString usage = QString::fromUtf8(help.out).section(u"\n\n"_s, 0, 0);
        const QString manual = readSource(u"resources/tallyra.1"_s);
        const QString completion = readSource(u"resources/completion/tallyra"_s);
        static const QRegularExpression option(u"--[a-z]+"_s);
        // Picks the compgen word list that contains --version, which marks it as the one for the
        // first argument, and captures the words between the quotes.
        static const QRegularExpression firstWords(u"compgen -W '([^']*--version[^']*)'"_s);
        const QStringList topLevel
            = firstWords.match(completion).captured(1).split(u' ', Qt::SkipEmptyParts);
        // If the completion script is reworded so that the pattern no longer matches, stop here
        // and show the script, instead of blaming the first command for being absent.
        QVERIFY2(!topLevel.isEmpty(), qPrintable(completion));
        for (const QString& line : usage.split(u'\n')) {
            const QStringList words = line.simplified().split(u' ');
            // Takes the word after "tallyra": "Usage: tallyra stats" gives index 1 and so "stats".
            // On a line without that word indexOf gives -1, and the first word is taken. A word
            // that starts with a bracket is optional syntax and is skipped as a command, though
            // its options are still checked.
            const QString command = words.value(words.indexOf(u"tallyra"_s) + 1);
            if (!command.startsWith(u'[')) {
                QVERIFY2(manual.contains(u".B tallyra "_s + command + u'\n'), qPrintable(command));
                QVERIFY2(topLevel.contains(command), qPrintable(command));
            }
            for (const auto& match : option.globalMatch(line)) {
                const QString name = match.captured();
                // Manual page source writes a hyphen as \-, so --json has to be looked up as
                // \-\-json.
                QVERIFY2(
                    manual.contains(QString(name).replace(u"-"_s, u"\\-"_s)), qPrintable(name));
                QVERIFY2(completion.contains(name), qPrintable(name));
            }
        }
        // The installed page carries the version that --version prints.
        const QByteArray version = runTallyra({ u"--version"_s }, withoutDisplay()).out.trimmed();
        QVERIFY2(
            readBuilt(u"resources/tallyra.1"_s).contains(u'"' + QString::fromUtf8(version) + u'"'),
            version.constData());
    }

    void secondStartSaysItIsRunning()
    {
        SingleInstance running;
        // This process must hold the claim before the second start, or the child would try to
        // become the running instance itself.
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        QProcess second;
        second.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), QStringList {});
        // The hand-over is answered through this process's event loop.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        // Finding a running instance counts as success, not as an error.
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput(), QByteArray("Tallyra is already running.\n"));
    }

    void statsSumsEveryDeviceByDay()
    {
        // The days are chosen around the two windows: 100 and 23 today plus 50 three days ago make
        // 173 for 7 days, the 7 from ten days ago brings 30 days to 180, and the 1000 from forty
        // days ago must appear in neither.
        store({ record(u"desk"_s, 0, 100), record(u"laptop"_s, 0, 23), record(u"desk"_s, 3, 50),
            record(u"desk"_s, 10, 7), record(u"desk"_s, 40, 1000) });
        const TallyraRun run = runTallyra({ u"stats"_s, u"--json"_s }, withoutDisplay());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, damagedReport);
        const QJsonObject stats = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(stats[u"today"_s].toString(), daysAgo(0));
        QCOMPARE(stats[u"todayCount"_s].toInteger(), 123);
        QCOMPARE(stats[u"last7Days"_s][u"total"_s].toInteger(), 173);
        // The average divides by the length of the window, not by the days that have records: 173
        // / 7 here, and 180 / 30 = 6 below.
        QCOMPARE(stats[u"last7Days"_s][u"dailyAverage"_s].toDouble(), 173.0 / 7);
        QCOMPARE(stats[u"last30Days"_s][u"total"_s].toInteger(), 180);
        QCOMPARE(stats[u"last30Days"_s][u"dailyAverage"_s].toDouble(), 6.0);
        const QJsonArray hours = stats[u"todayHours"_s].toArray();
        QCOMPARE(hours.size(), 24);
        // record() puts half of each count in hour 9 and the rest in hour 10, so 100 and 23 give
        // 50 + 11 and 50 + 12.
        QCOMPARE(hours[9].toInteger(), 50 + 11);
        QCOMPARE(hours[10].toInteger(), 50 + 12);

        const QString text
            = QString::fromLocal8Bit(runTallyra({ u"stats"_s }, withoutDisplay()).out);
        QVERIFY2(
            text.contains(u"Today ("_s + daysAgo(0) + u", UTC day): 123\n"_s), qPrintable(text));
        QVERIFY2(
            text.contains(u"Last 7 days: 173 in all, 24.7 a day on average\n"_s), qPrintable(text));
        // Hour 10 has the highest count of the day, 62, and its bar is 40 marks long. The line
        // breaks on both sides pin down the entire line.
        QVERIFY2(text.contains(u"\n10  "_s + QString(40, u'#') + u" 62\n"_s), qPrintable(text));
    }

    void exportKeepsFormulaLikeNamesAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("cell");
        // The apostrophe goes in front of the name first, then the CSV quoting wraps the cell and
        // doubles the inner quotes.
        QTest::newRow("=") << u"=HYPERLINK(\"http://x\")"_s
                           << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("+") << u"+1"_s << QByteArray("'+1");
        QTest::newRow("-") << u"-1+2"_s << QByteArray("'-1+2");
        QTest::newRow("@") << u"@SUM(A1)"_s << QByteArray("'@SUM(A1)");
        // A tab gets the apostrophe but needs no quotes, whereas the carriage return in the next
        // row could end a CSV row and is quoted as well.
        QTest::newRow("tab") << u"\tx"_s << QByteArray("'\tx");
        QTest::newRow("carriage return") << u"\rx"_s << QByteArray("\"'\rx\"");
        QTest::newRow("plain") << u"Desk 2"_s << QByteArray("Desk 2");
    }

    void exportKeepsFormulaLikeNamesAsText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, cell);
        store({ record(u"desk"_s, 0, 100, name) });
        const TallyraRun csv = runTallyra({ u"export"_s }, withoutDisplay());
        QCOMPARE(csv.exitCode, 0);
        // Skips the header, which ends at the first CR LF.
        const QByteArray row = csv.out.mid(csv.out.indexOf("\r\n") + 2);
        // The count of 100 comes right after the name, so cutting at ",100," leaves date, device
        // and name cell, however the name is quoted.
        QCOMPARE(row.left(row.indexOf(",100,")), daysAgo(0).toUtf8() + ",desk," + cell);
    }

    void exportWritesTheChosenDays()
    {
        store({ record(u"desk"_s, 0, 100, u"Desk, \"main\""_s), record(u"laptop"_s, 0, 23),
            record(u"desk"_s, 3, 50), record(u"desk"_s, 40, 1000) });
        // Both ends of the range belong to it: the records of three days ago and of today are
        // expected, the one of forty days ago is not.
        const TallyraRun csv = runTallyra(
            { u"export"_s, u"--from"_s, daysAgo(3), u"--to"_s, daysAgo(0) }, withoutDisplay());
        QCOMPARE(csv.exitCode, 0);
        QCOMPARE(csv.err, damagedReport);
        // Splitting at the line feed leaves the carriage return at the end of each line, which the
        // header check below expects.
        const QList<QByteArray> lines = csv.out.split('\n');
        QCOMPARE(lines.size(), 5); // header, three records, the empty rest
        QVERIFY(lines[0].startsWith("date,deviceId,deviceName,dailyCount,h00,h01,"));
        QVERIFY(lines[0].endsWith(",h23\r"));
        // The older day comes first although store() was given today's records before it.
        QVERIFY(lines[1].startsWith(QByteArray(daysAgo(3).toUtf8() + ",desk,desk,50,0,")));
        QVERIFY(lines[2].startsWith(
            QByteArray(daysAgo(0).toUtf8() + ",desk,\"Desk, \"\"main\"\"\",100,")));
        QVERIFY(lines[3].startsWith(QByteArray(daysAgo(0).toUtf8() + ",laptop,laptop,23,")));
        // Date, device id, name and daily count plus 24 hours make 28 fields, hence 27 commas.
        QCOMPARE(lines[3].count(','), 27);

        // Without --from the range is open at the start, and --to includes its own day, so the
        // record of exactly forty days ago is the one left.
        const TallyraRun json = runTallyra(
            { u"export"_s, u"--format"_s, u"json"_s, u"--to"_s, daysAgo(40) }, withoutDisplay());
        const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row[u"date"_s].toString(), daysAgo(40));
        QCOMPARE(row[u"deviceId"_s].toString(), u"desk"_s);
        QCOMPARE(row[u"dailyCount"_s].toInteger(), 1000);
        QCOMPARE(row[u"hourlyCounts"_s].toArray().size(), 24);
    }
};

// The child processes are what deal with displays; the test itself needs just an event loop, so it
// runs without a GUI application.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
