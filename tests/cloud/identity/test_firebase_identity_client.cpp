// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "cloud/identity/SessionKeychain.h"
#include "support/AuthEmulator.h"
#include "support/AwaitTask.h"
#include "support/BlockingHttp.h"
#include "support/FakeHttpServer.h"
#include "support/OAuthTestServer.h"
#include "support/OutputCapture.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Reports = QList<std::optional<AuthUser>>;

// Drives a FirebaseIdentityClient through sign-in, token hand-out, restore and sign-out against an
// authentication emulator, then checks what its listeners heard and what the Secret Service holds.
// A restart is played by destroying one client and building another from the same options, so the
// kept session has to carry the state across. The helpers signIn and restore run the event loop
// until an asynchronous call ends, which lets the tests read as plain sequences. Listeners are
// registered before the sign-in or restore under test, so a list of reports begins with the
// signed-out state.
BackendOptions backend()
{
    return BackendOptions { u"demo-tallyra"_s, u"test-api-key"_s, u"client-id"_s, u"secret"_s };
}

// Lives on the heap so that the pointer held by the callback stays valid when listenTo hands the
// object to its caller. The context object and the list the callback writes to share one lifetime.
struct Listener {
    QObject context;
    Reports reports;
};

// Registers a listener with client and waits for its first report.
std::unique_ptr<Listener> listenTo(IdentityClient& client)
{
    auto listener = std::make_unique<Listener>();
    Listener* raw = listener.get();
    client.addAccountStateListener(
        &raw->context, [raw](const std::optional<AuthUser>& user) { raw->reports << user; });
    // Waiting here lets a test act from a known start: the initial report is already in the list,
    // and what is appended later comes from the test's own steps. A timeout is fatal because
    // QVERIFY cannot return from a function that has a result.
    if (!QTest::qWaitFor([raw] { return !raw->reports.isEmpty(); }))
        qFatal("no first report");
    return listener;
}

IdentityClient::GoogleCredential googleCredential(const QString& subject)
{
    return IdentityClient::googleCredential(
        AuthEmulator::googleIdToken(subject, subject + u"@example.com"_s, u"Kept User"_s),
        u"google-access-token"_s);
}

struct SignInOutcome {
    std::optional<AuthUser> user;
    std::optional<IdentityError> error;
};

// Blocks until the callback has run. The callback writes to a local by reference, so the function
// must not return before it; a timeout therefore ends the process instead of returning an empty
// outcome.
SignInOutcome signIn(
    FirebaseIdentityClient& client, const IdentityClient::GoogleCredential& credential)
{
    std::optional<SignInOutcome> outcome;
    QObject context;
    client.signIn(credential, &context,
        [&](std::optional<AuthUser> user, std::optional<IdentityError> error) {
            outcome = SignInOutcome { user, error };
        });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        qFatal("the sign-in did not end");
    return *outcome;
}

// Whether the restore ended in time.
[[nodiscard]] bool restore(FirebaseIdentityClient& client)
{
    // The spy has to be connected before the restore starts. Its wait() counts signals that arrive
    // while it is waiting, so this relies on restoreFinished coming from the event loop and not
    // from inside restoreSession().
    QSignalSpy finished(&client, &FirebaseIdentityClient::restoreFinished);
    client.restoreSession();
    return finished.wait(10000);
}

// Deletes the account at the emulator, as an administrator would; whether
// the emulator did.
[[nodiscard]] bool deleteAccount(const QString& idToken)
{
    const QJsonObject body { { u"idToken"_s, idToken } };
    // The key in the query is the same one that backend() configures, so the request addresses the
    // same emulated backend as the client.
    const BlockingHttp::Response response = BlockingHttp::send("POST",
        QUrl(u"http://"_s + AuthEmulator::host()
            + u"/identitytoolkit.googleapis.com/v1/accounts:delete?key=test-api-key"_s),
        QJsonDocument(body).toJson());
    return response.status == 200;
}

// The uid of the session kept in the Secret Service; none while none is kept.
std::optional<QString> keptUid()
{
    // Reads through a SessionKeychain of its own, so the answer comes from the store and not from
    // the client under test. The temporary lives to the end of the full expression and so outlasts
    // the awaited load.
    const std::optional<SessionKeychain::Stored> kept = awaitTask(SessionKeychain().load()).session;
    return kept ? std::optional(kept->user.uid) : std::nullopt;
}

// A random subject keeps an account left by an earlier test or run from being met again. Id128
// gives 32 hex digits without braces or dashes, which also fit into an email address.
QString freshSubject()
{
    return u"kept-"_s + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

// The Firebase identity client against the authentication emulator, with an
// unlocked Secret Service of the test's own.
class TestFirebaseIdentityClient final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInIsKeptAndRestoredAfterARestart()
    {
        const QString subject = freshSubject();
        AuthUser signedIn;
        {
            // The inner scope ends this client's life before the next one is built, which stands
            // for closing the application.
            FirebaseIdentityClient first(backend());
            const auto listener = listenTo(first);
            const SignInOutcome outcome = signIn(first, googleCredential(subject));
            QVERIFY(!outcome.error);
            signedIn = *outcome.user;
            QVERIFY(!signedIn.uid.isEmpty());
            QCOMPARE(signedIn.email, subject + u"@example.com"_s);
            QCOMPARE(signedIn.displayName, u"Kept User"_s);
            // Polled, because the listener may hear of the user later than the sign-in callback
            // does. The extra parentheses keep the macro from splitting its arguments at the comma
            // inside the braces.
            QTRY_COMPARE(listener->reports, (Reports { std::nullopt, signedIn }));
            const std::optional<QString> token = awaitTask(first.idToken());
            QVERIFY(token && !token->isEmpty());
            // Handing the token out keeps it: every request gets the same one.
            QCOMPARE(awaitTask(first.idToken()), token);
            // The write to the store may end after the sign-in does. Leaving the scope earlier
            // could destroy the client before there is anything to restore.
            QTRY_COMPARE(keptUid(), signedIn.uid);
        }
        FirebaseIdentityClient restarted(backend());
        const auto listener = listenTo(restarted);
        QVERIFY(restore(restarted));
        QTRY_COMPARE(listener->reports, (Reports { std::nullopt, signedIn }));
        QVERIFY(awaitTask(restarted.idToken()).has_value());

        // Signing out forgets the kept session.
        QCOMPARE(restarted.signOut(), std::nullopt);
        QTRY_COMPARE(listener->reports.last(), std::nullopt);
        QCOMPARE(awaitTask(restarted.idToken()), std::nullopt);
        // The removal has to be through before the next client loads, or that client could still
        // find the old session.
        QTRY_COMPARE(keptUid(), std::nullopt);
        FirebaseIdentityClient again(backend());
        const auto later = listenTo(again);
        QVERIFY(restore(again));
        QTest::qWait(100); // no report follows the first
        QCOMPARE(later->reports, Reports { std::nullopt });
    }

    // The Google grant is kept with the session and revoked at sign-out,
    // which ends at once whatever the revocation endpoint does.
    void signOutRevokesTheGrantWithoutWaitingForIt_data()
    {
        QTest::addColumn<bool>("hanging");
        QTest::newRow("answering") << false;
        QTest::newRow("hanging") << true;
    }

    // The second client never sees the credential, so it can send the right grant only if it read
    // it back from the store.
    void signOutRevokesTheGrantWithoutWaitingForIt()
    {
        QFETCH(bool, hanging);
        FakeHttpServer hangingServer;
        hangingServer.hang();
        BackendOptions options = backend();
        options.oauthRevocationEndpoint = hanging
            ? QUrl(u"http://"_s + hangingServer.hostAndPort() + u"/revoke"_s)
            : QUrl(TestEnvironment::required("TALLYRA_OAUTH_SERVER") + u"/revoke"_s);
        // A random value cannot already be among the tokens the OAuth server lists as revoked.
        const QString grant = u"grant-"_s + QUuid::createUuid().toString(QUuid::Id128);
        {
            FirebaseIdentityClient first(options);
            IdentityClient::GoogleCredential credential = googleCredential(freshSubject());
            credential.grantToken = grant;
            QVERIFY(!signIn(first, credential).error);
            // While nothing is kept yet, value_or supplies an empty session whose grant differs
            // from the expected one, so the poll goes on instead of reading an empty optional.
            QTRY_VERIFY(awaitTask(SessionKeychain().load())
                            .session.value_or(SessionKeychain::Stored {})
                            .grantToken
                == grant);
        }
        FirebaseIdentityClient restarted(options);
        QVERIFY(restore(restarted));
        QVERIFY(restarted.currentUser());
        QCOMPARE(restarted.signOut(), std::nullopt);
        // Checked without waiting: the user is gone as soon as signOut() returns, even in the row
        // where the revocation endpoint never answers.
        QCOMPARE(restarted.currentUser(), std::nullopt);
        if (hanging) {
            // The request must still go out although its answer never comes, so this row checks
            // what the server received and stops there.
            QTRY_COMPARE(hangingServer.requests().size(), 1);
            QVERIFY(hangingServer.requests().first().body.contains(
                QByteArray("token=" + grant.toLatin1())));
            return;
        }
        QTRY_VERIFY(OAuthTestServer::revokedTokens().contains(grant));
    }

    // Deleting the account makes the emulator refuse the renewal. The client must then end signed
    // out everywhere it holds state: towards its listeners, in currentUser() and in the store,
    // where a leftover session would be tried again at the next start.
    void aRevokedRefreshTokenSignsOutCleanly()
    {
        FirebaseIdentityClient client(backend());
        const auto listener = listenTo(client);
        QVERIFY(!signIn(client, googleCredential(freshSubject())).error);
        const QString token = *awaitTask(client.idToken());
        QVERIFY(deleteAccount(token));
        // The document store refused the token: one renewal is tried, refused.
        QCOMPARE(awaitTask(client.refreshedIdToken(token)), std::nullopt);
        QTRY_COMPARE(listener->reports.last(), std::nullopt);
        QCOMPARE(client.currentUser(), std::nullopt);
        QTRY_COMPARE(keptUid(), std::nullopt);
        FirebaseIdentityClient restarted(backend());
        const auto later = listenTo(restarted);
        QVERIFY(restore(restarted));
        QTest::qWait(100); // no report follows the first
        QCOMPARE(later->reports, Reports { std::nullopt });
    }

    void aSessionRevokedWhileTallyraWasClosedIsNotRestored()
    {
        {
            FirebaseIdentityClient first(backend());
            const SignInOutcome outcome = signIn(first, googleCredential(freshSubject()));
            QVERIFY(outcome.user);
            QVERIFY(deleteAccount(*awaitTask(first.idToken())));
            // The first client has not noticed the deletion, so its session is still kept. Without
            // this check the test would also pass if nothing had been stored, and the refusal
            // during the restore would go untested.
            QTRY_COMPARE(keptUid(), outcome.user->uid);
        }
        FirebaseIdentityClient restarted(backend());
        const auto listener = listenTo(restarted);
        QVERIFY(restore(restarted));
        QTest::qWait(100); // no report follows the first
        QCOMPARE(listener->reports, Reports { std::nullopt });
    }

    void aRefusedCredentialNamesNoToken()
    {
        FirebaseIdentityClient client(backend());
        const auto listener = listenTo(client);
        // This value and the access token below share the marker SECRET, so one search finds a
        // leak of either.
        const QString secret = u"not-a-google-token-SECRET"_s;
        // The capture must be running before the sign-in starts, or lines logged early would be
        // missed.
        OutputCapture errors(OutputCapture::Stream::error);
        const SignInOutcome outcome
            = signIn(client, IdentityClient::googleCredential(secret, u"access-SECRET"_s));
        QVERIFY(!outcome.user);
        QVERIFY(outcome.error);
        QVERIFY2(!outcome.error->localizedDescription.contains(u"SECRET"_s),
            qPrintable(outcome.error->localizedDescription));
        QVERIFY(!errors.lines().join(u'\n').contains(u"SECRET"_s));
        QTest::qWait(100); // no report follows the first
        QCOMPARE(listener->reports, Reports { std::nullopt });
    }
};

QTEST_GUILESS_MAIN(TestFirebaseIdentityClient)
#include "test_firebase_identity_client.moc"
