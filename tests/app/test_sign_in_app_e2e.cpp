// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra binary signing in: `tallyra signin` asks the running
// Tallyra, the desktop's URL opener hands the consent page to a "browser"
// ($BROWSER, curl following the redirects), and the session comes back
// after a restart from the test's own Secret Service.
#include "cloud/identity/SessionKeychain.h"
#include "support/AwaitTask.h"
#include "support/FirestoreEmulator.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const auto project = u"demo-test-sign-in-app"_s;

QString tallyraPath()
{
    return TestEnvironment::binaryPath(u"src/app/tallyra"_s);
}

// A status of -1 marks a crash, which no exit code can be mistaken for.
struct Run {
    int status = -1;
    QString output;
};

Run tallyra(const QString& verb)
{
    QProcess process;
    process.start(tallyraPath(), { verb });
    if (!process.waitForFinished(20000))
        qWarning() << "tallyra" << verb << "did not finish";
    // Trimming removes the final newline, so callers can compare with "signed out" exactly.
    return Run { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()).trimmed() };
}

// Waits until `tallyra account` says `expected` (a prefix).
bool accountSays(const QString& expected)
{
    // Every poll runs a fresh process to its end, so the time limit is looked at between runs. The
    // prefix "signed" fits both "signed in as ..." and "signed out" and thus asks merely whether
    // the instance answers.
    return QTest::qWaitFor(
        [&] { return tallyra(u"account"_s).output.startsWith(expected); }, 30000);
}

// Has to run before the first RunningTallyra, so that the process finds the test server's
// endpoints. False means the file could not be opened or written.
[[nodiscard]] bool writeBackend()
{
    const QString server = TestEnvironment::required("TALLYRA_OAUTH_SERVER");
    const QJsonObject backend { { u"projectId"_s, project }, { u"apiKey"_s, u"test-api-key"_s },
        { u"oauthClientId"_s, u"app-client.apps.example.com"_s },
        { u"oauthClientSecret"_s, u"app-secret"_s },
        { u"oauthAuthorizationEndpoint"_s, QString(server + u"/authorize"_s) },
        { u"oauthTokenEndpoint"_s, QString(server + u"/token"_s) } };
    const QString dir
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/tallyra"_s;
    QDir().mkpath(dir);
    QFile file(dir + u"/backend.json"_s);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(backend).toJson()) > 0;
}

// A browser that consents at once as app-user.
QString writeBrowser()
{
    const QString path = QDir::tempPath() + u"/browser.sh"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("no browser script");
    // The consent address already carries a query, so the user is appended with &. -L follows the
    // redirects back to the application, and -f turns an HTTP error into a failing exit code.
    file.write(
        "#!/bin/sh\n"
        "exec curl -sfL --max-time 20 -o /dev/null \"$1&login_hint=app-user&name=App%20User\"\n");
    // Closing flushes the script to disk before anything runs it.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The desktop's default handler of web addresses, as xdg-open finds it.
    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/applications"_s;
    QDir().mkpath(applications);
    QFile entry(applications + u"/test-browser.desktop"_s);
    if (!entry.open(QIODevice::WriteOnly))
        qFatal("no browser entry");
    entry.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + path.toUtf8()
        + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    QFile defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/mimeapps.list"_s);
    if (!defaults.open(QIODevice::WriteOnly))
        qFatal("no mimeapps.list");
    // The names here must match the desktop entry's file name above, or the lookup finds no
    // handler.
    defaults.write("[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
                   "x-scheme-handler/https=test-browser.desktop\n");
    return path;
}

// Owns one long-lived process. The constructor returns once the process answers account queries or
// the wait has run out; the destructor asks it to end and waits, so the next one starts after it.
class RunningTallyra final {
public:
    explicit RunningTallyra(const QString& browser)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"BROWSER"_s, browser);
        environment.insert(u"DEFAULT_BROWSER"_s, browser);
        m_process.setProcessEnvironment(environment);
        m_process.start(tallyraPath(), {});
        if (!accountSays(u"signed"_s))
            qWarning() << "tallyra does not answer" << m_process.readAllStandardError();
    }
    ~RunningTallyra()
    {
        // processId() is 0 for a process that is not running, and kill() with 0 would signal the
        // test's whole process group.
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(20000);
        }
    }
    Q_DISABLE_COPY_MOVE(RunningTallyra)

    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // Reading drains the process's buffer, so the text is collected in m_seen. Otherwise a line
    // read by one poll would be gone for the next.
    QString output()
    {
        m_seen += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_seen;
    }

private:
    QProcess m_process;
    QString m_seen;
};

} // namespace

class TestSignInAppEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInFromTheCommandLineSurvivesARestart()
    {
        FirestoreEmulator emulator(project);
        emulator.reset();
        QVERIFY(writeBackend());
        const QString browser = writeBrowser();
        QString uid;
        {
            RunningTallyra app(browser);
            QCOMPARE(tallyra(u"account"_s).output, u"signed out"_s);
            // The command's success does not yet mean a session, so the account is polled
            // afterwards.
            QCOMPARE(tallyra(u"signin"_s).status, 0);
            QVERIFY2(accountSays(u"signed in as app-user@example.com (uid "_s),
                qPrintable(app.output() + app.errors()));
            // From "... (uid abc)" the section leaves "abc)", and chopping one character drops the
            // bracket.
            uid = tallyra(u"account"_s).output.section(u"(uid "_s, 1).chopped(1);
            QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(u"ユーザー名 - App User"_s), 20000);
            // Polled because the document is written in the background; the next check
            // dereferences the result and needs it to exist.
            QTRY_VERIFY_WITH_TIMEOUT(emulator.fields(u"users/"_s + uid).has_value(), 20000);
            QCOMPARE(emulator.fields(u"users/"_s + uid)->value(u"name"_s),
                FieldValue(u"新規ユーザー"_s));
        }
        {
            RunningTallyra restarted(browser);
            // The same uid with no new sign-in shows that the session was restored.
            QVERIFY(accountSays(u"signed in as app-user@example.com (uid "_s + uid));
            QCOMPARE(tallyra(u"signout"_s).output, u"signed out"_s);
            QCOMPARE(tallyra(u"account"_s).output, u"signed out"_s);
            // Reads the keychain from this process, independently of what the application says
            // about itself.
            QTRY_VERIFY(!awaitTask(SessionKeychain().load()).session);
        }
        RunningTallyra again(browser);
        // Absence cannot be polled for: "signed out" would also be the answer just before a
        // restore.
        QTest::qWait(1000); // time to restore a session, were one kept
        QCOMPARE(tallyra(u"account"_s).output, u"signed out"_s);
    }
};

QTEST_GUILESS_MAIN(TestSignInAppEndToEnd)
#include "test_sign_in_app_e2e.moc"
