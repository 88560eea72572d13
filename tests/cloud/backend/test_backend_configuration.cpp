// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "support/OutputCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Checks how BackendConfiguration finds its JSON file, which contents it accepts and what it
// reports. configure() looks for the user's file first and then for one in the data directories,
// returns whether a usable one was found, and leaves the result to be read through current(). That
// result is shared by the whole process, so the tests depend on init() clearing the files on disk
// before each of them. A rejected file must print a single line on standard error, while having no
// file at all stays silent.
const QByteArray valid
    = R"({"projectId":"demo-p","apiKey":"key","oauthClientId":"id.apps","oauthClientSecret":"secret"})";

// Creates the parent directories first, since QFile does not. Their result is not checked because
// opening the file fails if they are missing. Success means that the full content was accepted;
// the file is closed, and so flushed, on return.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// Worked out anew on each call from the standard config location. init() deletes whatever is at
// this path before each test.
QString userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/tallyra/backend.json"_s;
}

} // namespace

class TestBackendConfiguration final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void userFileIsRead();
    void anotherAuthorizationServerMayBeNamed();
    void malformedFilesLeaveTheBackendUnconfigured_data();
    void malformedFilesLeaveTheBackendUnconfigured();
    void filesThatAreNoPlainFileAreRefusedAtOnce_data();
    void filesThatAreNoPlainFileAreRefusedAtOnce();
    void installedFileIsTheFallback();
    void brokenUserFileIsNotPassedOver();
    void noFileMeansNotConfigured();

private:
    // Stands for the system's data directories. It is shared by all tests and emptied by init().
    QTemporaryDir m_dataDir;
};

void TestBackendConfiguration::init()
{
    // Removes the name itself, so a FIFO or a link left by an earlier row goes away without
    // touching a link's target.
    QFile::remove(userFile());
    // removeRecursively() deletes the directory too, so it has to be made again at the same path.
    QDir(m_dataDir.path()).removeRecursively();
    QDir().mkpath(m_dataDir.path());
    // QStandardPaths reads this variable for its system-wide data locations, so the fallback file
    // is looked up in the temporary directory instead of the machine's own directories.
    qputenv("XDG_DATA_DIRS", m_dataDir.path().toUtf8());
}

void TestBackendConfiguration::cleanup()
{
    BackendConfiguration::configure(); // back to whatever is on disk: nothing
}

void TestBackendConfiguration::userFileIsRead()
{
    QVERIFY(writeFile(userFile(), valid));
    QVERIFY(BackendConfiguration::configure());
    const std::optional<BackendOptions> options = BackendConfiguration::current();
    QVERIFY(options);
    QCOMPARE(options->projectId, u"demo-p"_s);
    QCOMPARE(options->apiKey, u"key"_s);
    QCOMPARE(options->oauthClientId, u"id.apps"_s);
    QCOMPARE(options->oauthClientSecret, u"secret"_s);
    // The file names no endpoints, so these are the defaults.
    QCOMPARE(options->oauthAuthorizationEndpoint,
        QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s));
    QCOMPARE(options->oauthTokenEndpoint, QUrl(u"https://oauth2.googleapis.com/token"_s));
    QCOMPARE(options->oauthRevocationEndpoint, QUrl(u"https://oauth2.googleapis.com/revoke"_s));
}

// All three endpoints can be overridden. Plain http is accepted for the token endpoint here
// because its host is the loopback address; the malformed rows show it refused for another host.
void TestBackendConfiguration::anotherAuthorizationServerMayBeNamed()
{
    const QByteArray named
        = R"({"projectId":"p","apiKey":"k","oauthClientId":"i","oauthClientSecret":"s",
            "oauthAuthorizationEndpoint":"https://login.example.com/authorize",
            "oauthTokenEndpoint":"http://127.0.0.1:8080/token",
            "oauthRevocationEndpoint":"https://login.example.com/revoke"})";
    QVERIFY(writeFile(userFile(), named));
    QVERIFY(BackendConfiguration::configure());
    const std::optional<BackendOptions> options = BackendConfiguration::current();
    QCOMPARE(options->oauthAuthorizationEndpoint, QUrl(u"https://login.example.com/authorize"_s));
    QCOMPARE(options->oauthTokenEndpoint, QUrl(u"http://127.0.0.1:8080/token"_s));
    QCOMPARE(options->oauthRevocationEndpoint, QUrl(u"https://login.example.com/revoke"_s));
}

// Each reason is a part of the message that must appear, mostly the quoted name of the offending
// key.
void TestBackendConfiguration::malformedFilesLeaveTheBackendUnconfigured_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("{projectId: demo}") << u"not valid JSON"_s;
    QTest::newRow("empty file") << QByteArray() << u"not valid JSON"_s;
    QTest::newRow("array") << QByteArray("[]") << u"not a JSON object"_s;
    QTest::newRow("project missing")
        << QByteArray(R"({"apiKey":"k","oauthClientId":"i","oauthClientSecret":"s"})")
        << u"\"projectId\""_s;
    // A value of the wrong type counts as bad and is not converted to text.
    QTest::newRow("project a number")
        << QByteArray(R"({"projectId":5,"apiKey":"k","oauthClientId":"i","oauthClientSecret":"s"})")
        << u"\"projectId\""_s;
    // A secret made of a single space is refused just like an empty one.
    QTest::newRow("client secret empty") << QByteArray(
        R"({"projectId":"p","apiKey":"k","oauthClientId":"i","oauthClientSecret":" "})")
                                         << u"\"oauthClientSecret\""_s;
    // These values would change the meaning of a URL path they are put into: extra segments, a
    // query or fragment, dot segments, a blank or a percent escape.
    for (const char* project : { "p/../q", "p?x=1#", "..", ".", "p q", "p%2Fq" }) {
        QTest::addRow("project %s", project) << (R"({"projectId":")" + QByteArray(project)
            + R"(","apiKey":"k","oauthClientId":"i","oauthClientSecret":"s"})")
                                             << u"\"projectId\" must be one path segment"_s;
    }
    // The code and the client secret must not cross the network in the clear.
    QTest::newRow("plain http to another host")
        << QByteArray(R"({"projectId":"p","apiKey":"k","oauthClientId":"i","oauthClientSecret":"s",
                          "oauthTokenEndpoint":"http://login.example.com/token"})")
        << u"\"oauthTokenEndpoint\""_s;
    QTest::newRow("not a web address")
        << QByteArray(R"({"projectId":"p","apiKey":"k","oauthClientId":"i","oauthClientSecret":"s",
                          "oauthAuthorizationEndpoint":"file:///etc/passwd"})")
        << u"\"oauthAuthorizationEndpoint\""_s;
    // An endpoint may be left out, but one that is present with the wrong type is an error and
    // does not fall back to the default.
    QTest::newRow("endpoint a number")
        << QByteArray(R"({"projectId":"p","apiKey":"k","oauthClientId":"i","oauthClientSecret":"s",
                          "oauthRevocationEndpoint":7})")
        << u"\"oauthRevocationEndpoint\""_s;
}

void TestBackendConfiguration::malformedFilesLeaveTheBackendUnconfigured()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // Starts from a configured state, so the check on current() below proves that a failed
    // configure() clears the old options. Without this it would pass even if nothing were cleared.
    BackendConfiguration::configure(BackendOptions { u"before"_s, {}, {}, {} });
    QVERIFY(writeFile(userFile(), content));
    QStringList lines;
    bool configured = true;
    {
        const OutputCapture errors(OutputCapture::Stream::error);
        configured = BackendConfiguration::configure();
        // The lines are read while the capture is still alive; the checks follow once it has
        // ended.
        lines = errors.lines();
    }
    QVERIFY(!configured);
    QCOMPARE(BackendConfiguration::current().has_value(), false);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"tallyra: the backend configuration "_s)
            && lines.first().contains(userFile()) && lines.first().contains(reason),
        qPrintable(lines.first()));
    // The comparison is case-sensitive, so the key name "oauthClientSecret" in a message does not
    // trip it.
    QVERIFY(!lines.first().contains(u"secret"_s));
}

void TestBackendConfiguration::filesThatAreNoPlainFileAreRefusedAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << u"fifo"_s << u"not a regular file"_s;
    QTest::newRow("device") << u"device"_s << u"not a regular file"_s;
    QTest::newRow("oversized") << u"oversized"_s << u"larger than 65536 bytes"_s;
}

void TestBackendConfiguration::filesThatAreNoPlainFileAreRefusedAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // mkfifo() and link() do not create missing parent directories.
    QDir().mkpath(QFileInfo(userFile()).absolutePath());
    const QByteArray path = QFile::encodeName(userFile());
    // The device is reached through a link to /dev/zero, which never ends. The oversized file is
    // valid JSON followed by 70000 spaces, which JSON allows, so its size is the sole reason to
    // refuse it.
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (kind == u"device")
        QVERIFY(QFile::link(u"/dev/zero"_s, userFile()));
    else
        QVERIFY(writeFile(userFile(), valid + QByteArray(70000, ' ')));
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    {
        const OutputCapture errors(OutputCapture::Stream::error);
        QVERIFY(!BackendConfiguration::configure());
        lines = errors.lines();
    }
    // Opening a FIFO that has no writer can block for good, and /dev/zero could be read forever;
    // the time limit shows that neither was waited on.
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
}

void TestBackendConfiguration::installedFileIsTheFallback()
{
    QVERIFY(writeFile(m_dataDir.path() + u"/tallyra/backend.json"_s, valid));
    QVERIFY(BackendConfiguration::configure());
    QCOMPARE(BackendConfiguration::current()->projectId, u"demo-p"_s);

    // With both files present the user's must win. The constant is copied first because replace()
    // changes the array it is called on.
    QVERIFY(writeFile(userFile(), QByteArray(valid).replace("demo-p", "demo-user")));
    QVERIFY(BackendConfiguration::configure());
    QCOMPARE(BackendConfiguration::current()->projectId, u"demo-user"_s);
}

// A valid installed file is there, yet the broken user file must make configure() fail instead of
// being skipped silently.
void TestBackendConfiguration::brokenUserFileIsNotPassedOver()
{
    QVERIFY(writeFile(m_dataDir.path() + u"/tallyra/backend.json"_s, valid));
    QVERIFY(writeFile(userFile(), "{"));
    const OutputCapture errors(OutputCapture::Stream::error);
    QVERIFY(!BackendConfiguration::configure());
    QVERIFY(!BackendConfiguration::current());
}

void TestBackendConfiguration::noFileMeansNotConfigured()
{
    QStringList lines;
    {
        const OutputCapture errors(OutputCapture::Stream::error);
        QVERIFY(!BackendConfiguration::configure());
        lines = errors.lines();
    }
    QVERIFY(!BackendConfiguration::current());
    // Having no file is a normal state, so unlike a malformed file it must print nothing.
    QCOMPARE(lines, QStringList {});
}

QTEST_GUILESS_MAIN(TestBackendConfiguration)
#include "test_backend_configuration.moc"
