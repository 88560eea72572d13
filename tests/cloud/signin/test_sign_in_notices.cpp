// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "support/FakeApplication.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeSignInClient.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// What the desktop is told when "Sign In with Google" does not work, through
// a notification server on a private session bus.
class TestSignInNotices final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test and again before each data row, so a test that installs
    // other options, as the one for a missing hosted project does, cannot affect the next one.
    void init()
    {
        BackendOptions options { u"demo-notices"_s, u"test-api-key"_s,
            u"client-id.apps.example.com"_s, u"secret"_s };
        BackendConfiguration::configure(options);
        // A sign-in needs a window to present on. The list holds a plain pointer to a member of
        // this class, so it stays valid for as long as the tests run.
        m_application.windowList = { &m_window };
    }

    // Each row gives an error as domain and code, then the summary and the piece of advice its
    // notice must carry. The rows that share the summary "Tallyra could not sign you in" differ in
    // advice, which shows that the code picks the advice: code 10 asks for another try, code 11
    // for a look at the clock.
    void eachFailureIsToldOnceWithWhatToDo_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("advice");
        const QString again = u"to try again"_s;
        const QString clock = u"check that the computer's clock is right"_s;
        QTest::newRow("cancelled")
            << u"SignInClient"_s << 1 << u"Tallyra sign-in cancelled"_s << again;
        QTest::newRow("timed out")
            << u"SignInClient"_s << 6 << u"Tallyra sign-in timed out"_s << again;
        QTest::newRow("refused") << u"SignInClient"_s << 3 << u"Tallyra could not sign you in"_s
                                 << again;
        QTest::newRow("token request timed out")
            << u"SignInClient"_s << 10 << u"Tallyra could not sign you in"_s << again;
        QTest::newRow("expired") << u"SignInClient"_s << 11 << u"Tallyra could not sign you in"_s
                                 << clock;
        QTest::newRow("identity service refused")
            << u"IdentityToolkit"_s << 400 << u"Tallyra could not sign you in"_s << clock;
        // An empty summary marks a failure that must stay silent; the test branches on it and
        // never reads the advice.
        QTest::newRow("replaced by a new sign-in")
            << u"SignInClient"_s << 8 << QString() << QString();
    }

    // The fakes are declared before the manager, so they exist when it is constructed and outlive
    // it, since locals are destroyed in reverse order.
    void eachFailureIsToldOnceWithWhatToDo()
    {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, summary);
        QFETCH(QString, advice);
        const IdentityError error { domain, code, u"What went wrong."_s };
        FakeNotificationServer server;
        FakeSignInClient signIn;
        FakeIdentityClient identity;
        AuthManager manager;
        // An identity service error can only occur after Google has succeeded, so it is planted in
        // the fake here and the sign-in below is finished with valid tokens. Any other domain is
        // handed straight to the sign-in client's completion.
        if (domain == u"IdentityToolkit")
            identity.signInError = error;
        manager.signInWithGoogle();
        QVERIFY(signIn.isPending());
        if (domain == u"IdentityToolkit")
            signIn.finish(SignInResult { SignInUser { u"id"_s, u"access"_s } }, std::nullopt);
        else
            signIn.finish(std::nullopt, error);
        // Silence can only be shown by letting time pass: a count taken at once would be zero even
        // if a notice were still on its way over the bus.
        if (summary.isEmpty()) {
            QTest::qWait(300); // no notice comes
            QCOMPARE(server.notices.size(), 0);
            return;
        }
        // This returns as soon as the first notice arrives, so it cannot rule out a duplicate; the
        // wait and second count at the end do that.
        QTRY_COMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices[0].summary, summary);
        // The body must hold both the error's own description and the advice. Matching parts of it
        // leaves the remaining wording free to change.
        QVERIFY2(server.notices[0].body.contains(u"What went wrong."_s)
                && server.notices[0].body.contains(advice),
            qPrintable(server.notices[0].body));
        QTest::qWait(300); // no second notice follows
        QCOMPARE(server.notices.size(), 1);
    }

    // The project and key are set but both OAuth fields are empty, so the attempt must end in a
    // notice without a sign-in ever being presented.
    void withoutAHostedProjectTheFileAndTheReadmeAreNamed()
    {
        BackendConfiguration::configure(BackendOptions { u"demo-notices"_s, u"key"_s, {}, {} });
        FakeNotificationServer server;
        FakeSignInClient signIn;
        AuthManager manager;
        manager.signInWithGoogle();
        QTRY_COMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices[0].summary, u"Sign-in is not available in this build"_s);
        const QString body = server.notices[0].body;
        // The path is taken from the configuration itself, so the notice has to name the first
        // place that is really searched.
        QVERIFY2(body.contains(BackendConfiguration::searchPaths().first())
                && body.contains(u"\u201cSigning in\u201d in the README"_s),
            qPrintable(body));
        QVERIFY(!signIn.isPending());
    }

private:
    FakeApplication m_application;
    QObject m_window;
};

QTEST_MAIN(TestSignInNotices)
#include "test_sign_in_notices.moc"
