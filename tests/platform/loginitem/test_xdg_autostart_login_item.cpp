// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// A call answering none on success; on failure its description is the message.
#define VERIFY_SUCCEEDS(call)                                                                      \
    do {                                                                                           \
        const std::optional<LoginItemError> error = (call);                                        \
        QVERIFY2(!error, error ? qPrintable(error->localizedDescription) : "");                    \
    } while (false)

namespace {

QString autostartDir()
{
    // XDG_CONFIG_HOME has to be set to a scratch folder before the test starts: init() deletes the
    // path returned here with everything in it.
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/autostart"_s;
}

// Put together here instead of asking the item, so that the first test can compare the two.
QString entryPath()
{
    return autostartDir() + u"/tallyra.desktop"_s;
}

// A file that cannot be opened reads as empty, so callers have to check for content they expect,
// not just for the absence of something.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// desktop-file-validate's verdict; empty when the entry is valid.
QString validationErrors(const QString& path)
{
    // A tool that is missing or hangs returns a message too, so it can never pass for a valid
    // entry. The exit code is added to the output to keep the result non-empty when the tool fails
    // without printing anything. With exit code 0 the output is dropped.
    QProcess validate;
    validate.start(u"desktop-file-validate"_s, { path });
    if (!validate.waitForFinished())
        return u"desktop-file-validate did not run (package desktop-file-utils)"_s;
    const QString output = QString::fromUtf8(validate.readAll());
    return validate.exitCode() == 0
        ? QString()
        : output + u"(exit "_s + QString::number(validate.exitCode()) + u')';
}

// Blank lines are dropped, so index 0 is the first line with text.
QStringList entryLines(const QString& path)
{
    return QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestXdgAutostartLoginItem final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. Both calls are needed: the first
    // removes a folder, the second the plain file that the "file" row leaves at the same path.
    // Either one does nothing when its target is absent.
    void init()
    {
        QDir(autostartDir()).removeRecursively();
        QFile::remove(autostartDir());
    }

    void registersTheRunningProgramInTheUsersAutostartFolder()
    {
        XdgAutostartLoginItem item;
        QCOMPARE(item.entryPath(), entryPath());
        VERIFY_SUCCEEDS(item.registerItem());

        const QStringList lines = entryLines(entryPath());
        QCOMPARE(lines.value(0), u"[Desktop Entry]"_s);
        QVERIFY(lines.contains(u"Type=Application"_s));
        // The path is expected without quotes, so the test binary has to live at a path without
        // blanks or other characters that need quoting.
        QVERIFY(lines.contains(u"Exec="_s + QCoreApplication::applicationFilePath()));
        QVERIFY(lines.contains(u"X-GNOME-Autostart-enabled=true"_s));
        const QString errors = validationErrors(entryPath());
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // Again: replaced in place, no temporary file left beside it.
        VERIFY_SUCCEEDS(item.registerItem());
        QCOMPARE(QDir(autostartDir()).entryList(QDir::Files | QDir::Hidden),
            QStringList { u"tallyra.desktop"_s });
    }

    void unregisterRemovesTheEntryAndAnAbsentOneIsSuccess()
    {
        XdgAutostartLoginItem item;
        VERIFY_SUCCEEDS(item.registerItem());
        VERIFY_SUCCEEDS(item.unregisterItem());
        QVERIFY(!QFile::exists(entryPath()));
        VERIFY_SUCCEEDS(item.unregisterItem());
    }

    // What the desktop's launcher makes of the Exec line is the program and
    // arguments it was given, whatever characters they hold.
    void execLineStartsTheCommandAsGiven()
    {
        QTemporaryDir root;
        // Blank, dollar, double quote, backtick, backslash and parentheses all mean something to a
        // shell or inside a quoted Exec value.
        const QString folder = root.path() + u"/My $Apps \"q\" `x` \\ (1)"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + u"/echo args.sh"_s;
        const QString output = root.path() + u"/argv"_s;
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its own path and then each argument on a separate line, so the file
        // reads back as the command list. This works because no entry of the list contains a
        // newline.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ARGV_OUT\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QStringList command { program, u"50%"_s, u"a'b"_s, u"~/x;y&z|w"_s, u""_s };
        XdgAutostartLoginItem item(root.path() + u"/autostart"_s, command);
        VERIFY_SUCCEEDS(item.registerItem());
        const QString errors = validationErrors(item.entryPath());
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The output path travels in the environment, which the script inherits through gio, and
        // so stays out of the arguments under test.
        environment.insert(u"ARGV_OUT"_s, output);
        launch.setProcessEnvironment(environment);
        launch.start(u"gio"_s, { u"launch"_s, item.entryPath() });
        QVERIFY2(launch.waitForFinished(), "gio did not run (package libglib2.0-bin)");
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // gio can return before the script has finished, and the file can exist while still
        // incomplete. Five entries make five newlines, so the wait ends at the fifth.
        QTRY_VERIFY(QFile::exists(output) && readFile(output).count('\n') == command.size());
        // The newline at the end gives split() an extra empty sixth part, which mid() cuts off.
        QCOMPARE(QString::fromUtf8(readFile(output)).split(u'\n').mid(0, command.size()), command);
    }

    // In the "escapes" row a dollar becomes \$ for the quotes and \\$ in the file; one backslash
    // becomes two, then four. The C++ literals double each of these backslashes once more.
    void execValueQuotesOnlyWhereNeeded_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain path")
            << QStringList { u"/usr/bin/tallyra"_s } << u"/usr/bin/tallyra"_s;
        QTest::newRow("blank") << QStringList { u"/opt/My Apps/tallyra"_s }
                               << u"\"/opt/My Apps/tallyra\""_s;
        // Escaped for the quotes, then each backslash again for the string.
        QTest::newRow("escapes") << QStringList { u"/a$b\"c`d\\e"_s }
                                 << u"\"/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e\""_s;
        // A percent sign starts a field code in Exec, so a literal one is doubled; that alone
        // calls for no quotes.
        QTest::newRow("percent") << QStringList { u"/x/tallyra"_s, u"100%"_s }
                                 << u"/x/tallyra 100%%"_s;
        // The line break becomes a backslash and an n, since a real one would end the Exec line in
        // the file.
        QTest::newRow("newline") << QStringList { u"/x/a\nb"_s } << u"\"/x/a\\nb\""_s;
    }

    void execValueQuotesOnlyWhereNeeded()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartLoginItem::execValue(command), exec);
    }

    // The message has to name the path that stands in the way: the folder when it cannot be
    // created, otherwise the entry itself.
    void failuresNameThePath_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("named");
        QTest::newRow("read-only folder") << u"read-only"_s << true << entryPath();
        QTest::newRow("folder is a file") << u"file"_s << true << autostartDir();
        QTest::newRow("entry is a folder, write") << u"entry-folder"_s << true << entryPath();
        QTest::newRow("entry is a folder, remove") << u"entry-folder"_s << false << entryPath();
    }

    void failuresNameThePath()
    {
        QFETCH(QString, setup);
        QFETCH(bool, registering);
        QFETCH(QString, named);
        if (setup == u"read-only"_s) {
            // Root may write to a read-only folder, so registering would succeed and the expected
            // error would never come.
            if (geteuid() == 0)
                QSKIP("permissions do not bind root");
            QVERIFY(QDir().mkpath(autostartDir()));
            QFile::setPermissions(autostartDir(), QFile::ReadOwner | QFile::ExeOwner);
        } else if (setup == u"file"_s) {
            QFile file(autostartDir());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // The child makes the entry a folder with content, which can neither be replaced by a
            // file nor be deleted like one.
            QVERIFY(QDir().mkpath(entryPath() + u"/inside"_s));
        }

        XdgAutostartLoginItem item;
        const auto error = registering ? item.registerItem() : item.unregisterItem();
        // Write access returns before the checks, because a failing check leaves the function at
        // once and init() could not empty a read-only folder for the next row.
        QFile::setPermissions(
            autostartDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(error.has_value());
        QVERIFY2(
            error->localizedDescription.contains(named), qPrintable(error->localizedDescription));
    }
};

QTEST_GUILESS_MAIN(TestXdgAutostartLoginItem)
#include "test_xdg_autostart_login_item.moc"
