// SPDX-License-Identifier: GPL-3.0-or-later
// "tallyra account | signin | signout", with the real tallyra binary asking
// this process, which plays the running instance.
#include "app/SingleInstance.h"
#include "app/cli/AccountCommand.h"
#include "cloud/backend/BackendConfiguration.h"
#include "support/FakeApplication.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeSignInClient.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Plays the running instance for a real tallyra child process, so both ends of a request are
// exercised. Run holds what the child left behind: exit code, stdout and stderr. One test makes no
// claim and expects each verb to fail; the other claims the instance, installs a Responder as
// request handler and walks from signed out to signed in and back. Its steps share the state of
// the fakes, so their order matters.
struct Run {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs `tallyra verb` while this process's event loop answers it.
Run tallyra(const QString& verb)
{
    QProcess process;
    process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), { verb });
    // qWaitFor keeps the event loop turning; a blocking wait would leave the child's request
    // unanswered until the 20 seconds ran out.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000))
        qFatal("tallyra %s did not end", qPrintable(verb));
    return Run { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

class TestAccountCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutARunningTallyraTheCommandsFail_data()
    {
        QTest::addColumn<QString>("verb");
        for (const char* verb : { "account", "signin", "signout" })
            QTest::newRow(verb) << QString::fromLatin1(verb);
    }

    void withoutARunningTallyraTheCommandsFail()
    {
        QFETCH(QString, verb);
        const Run run = tallyra(verb);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errors, u"tallyra: Tallyra is not running; start it first\n"_s);
    }

    void theRunningInstanceAnswers()
    {
        BackendConfiguration::configure(
            BackendOptions { u"demo-cli"_s, u"key"_s, u"client-id"_s, u"secret"_s });
        FakeIdentityClient identity;
        identity.signInUser = AuthUser { u"uid-alice"_s, u"Alice"_s, u"alice@example.com"_s };
        FakeSignInClient signIn;
        FakeApplication application;
        QObject window;
        application.windowList = { &window };

        SingleInstance running;
        // The claim and the handler must both be in place before the first child starts, or it
        // would report that Tallyra is not running.
        QCOMPARE(running.claim({}), SingleInstance::Outcome::running);
        AccountCommand::Responder responder;
        running.setRequestHandler(
            [&responder](const QStringList& arguments) { return responder.answer(arguments); });
        QSignalSpy handedOver(&running, &SingleInstance::argumentsReceived);

        QCOMPARE(tallyra(u"account"_s).output, u"signed out\n"_s);

        const Run started = tallyra(u"signin"_s);
        // The command succeeds once sign-in has been presented; it does not wait for finish(),
        // which is called further down.
        QCOMPARE(started.exitCode, 0);
        QCOMPARE(signIn.presentedOn.size(), 1);
        QCOMPARE(signIn.configuration()->clientId, u"client-id"_s);
        signIn.finish(SignInResult { SignInUser { u"id"_s, u"access"_s } }, std::nullopt);
        // The next account request needs the user in place, so poll until the sign-in result has
        // reached the identity client.
        QTRY_VERIFY(identity.currentUser().has_value());
        const Run account = tallyra(u"account"_s);
        QCOMPARE(account.exitCode, 0);
        QCOMPARE(account.output, u"signed in as alice@example.com (uid uid-alice)\n"_s);

        identity.signOutError = IdentityError { u"IdentityClient"_s, 2, u"busy"_s };
        const Run refused = tallyra(u"signout"_s);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.errors, u"tallyra: the sign-out failed\n"_s);
        identity.signOutError.reset();
        const Run signedOut = tallyra(u"signout"_s);
        QCOMPARE(signedOut.exitCode, 0);
        QCOMPARE(signedOut.output, u"signed out\n"_s);
        // One refused and one successful sign-out: the refused one reached the client too.
        QCOMPARE(identity.signOutCalls, 2);

        // Requests are answered, never taken for URLs to open.
        QCOMPARE(handedOver.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAccountCommand)
#include "test_account_command.moc"
