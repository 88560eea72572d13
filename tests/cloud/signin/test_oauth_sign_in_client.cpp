// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/signin/OAuthSignInClient.h"
#include "support/BlockingHttp.h"
#include "support/FakeHttpServer.h"
#include "support/HeadlessBrowser.h"
#include "support/OutputCapture.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs OAuthSignInClient through whole authorization-code sign-ins. The client opens the
// authorization address in a HeadlessBrowser, the server redirects that browser to a listener on
// the loopback address, and the client trades the code it receives for tokens. The tests step in
// between: rewriteRedirect alters the redirect or holds it back, and the token endpoint is told to
// fail or is replaced by a FakeHttpServer. Each sign-in records its callback in an Outcome, which
// the tests poll.
const auto clientId = u"desktop-client.apps.example.com"_s;
const auto clientSecret = u"desktop-secret-value"_s;

QString oauthServer()
{
    return TestEnvironment::required("TALLYRA_OAUTH_SERVER");
}

// Decodes fully, so that a nested address such as redirect_uri comes out with its percent escapes
// resolved and can be parsed or compared as it is.
QString queryValue(const QUrl& url, const QString& key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// Works on a copy, so the caller's address stays as it was. The old value is removed first so that
// the key does not appear twice: "code=a&state=b" with state set to "c" becomes "code=a&state=c",
// and with no value it becomes "code=a".
QUrl withQueryValue(QUrl url, const QString& key, const std::optional<QString>& value)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(key);
    if (value)
        query.addQueryItem(key, *value);
    url.setQuery(query);
    return url;
}

// The JSON payload of a JWT, unverified.
QJsonObject claims(const QString& jwt)
{
    return QJsonDocument::fromJson(
        QByteArray::fromBase64(jwt.section(u'.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

// The server keeps a list of the requests it received, and the last entry belongs to the latest
// exchange. Call this after a sign-in has ended and before another one starts.
QJsonObject lastTokenRequest()
{
    const BlockingHttp::Response response
        = BlockingHttp::send("GET", QUrl(oauthServer() + u"/test/token-requests"_s));
    return QJsonDocument::fromJson(response.body).array().last().toObject();
}

// The count tells a sign-in that is still pending (0) from one that has ended (1), and it would
// also reveal a callback that ran twice.
struct Outcome {
    std::optional<SignInResult> result;
    std::optional<IdentityError> error;
    int calls = 0;
};

} // namespace

// The OAuth sign-in client against a real OAuth 2.0 server (the `oauth`
// fixture) with a headless browser that consents at once.
class TestOAuthSignInClient final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        BackendOptions options { u"demo-test-signin"_s, u"test-api-key"_s, clientId, clientSecret };
        options.oauthAuthorizationEndpoint = QUrl(oauthServer() + u"/authorize"_s);
        options.oauthTokenEndpoint = QUrl(oauthServer() + u"/token"_s);
        // The configuration is shared by the whole process and one test replaces its token
        // endpoint, so it is set anew before each test and before the client is built.
        BackendConfiguration::configure(options);
        m_browser = std::make_unique<HeadlessBrowser>();
        m_client = std::make_unique<OAuthSignInClient>();
        m_client->setConfiguration(SignInConfiguration { clientId });
    }

    void cleanup()
    {
        // The outcomes are not cleared here. A callback that still runs while the client is being
        // destroyed would then write to an Outcome that exists.
        m_client.reset();
        m_browser.reset();
    }

    void signsInWithPkceAndState()
    {
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        // The conditional lets the message be built even when there is no error to read from.
        QVERIFY2(!outcome.error,
            qPrintable(outcome.error ? outcome.error->localizedDescription : QString()));
        QVERIFY(outcome.result && outcome.result->user && outcome.result->user->idToken);
        const QJsonObject idClaims = claims(*outcome.result->user->idToken);
        QCOMPARE(idClaims.value(u"aud").toString(), clientId);
        QCOMPARE(idClaims.value(u"sub").toString(), u"browser-user"_s);
        QVERIFY(!outcome.result->user->accessToken.isEmpty());
        QVERIFY(!outcome.result->user->refreshToken.value_or(QString()).isEmpty());

        const QUrl authorization = m_browser->opened.first();
        QCOMPARE(queryValue(authorization, u"response_type"_s), u"code"_s);
        QCOMPARE(queryValue(authorization, u"client_id"_s), clientId);
        QCOMPARE(queryValue(authorization, u"scope"_s), u"openid email profile"_s);
        QCOMPARE(queryValue(authorization, u"code_challenge_method"_s), u"S256"_s);
        // Kept for two later checks: the token request must repeat this address, and its port must
        // be closed once the sign-in is over.
        const QUrl redirectUri(queryValue(authorization, u"redirect_uri"_s));
        QCOMPARE(redirectUri.host(), u"127.0.0.1"_s);
        // At least 128 random bits of state, in base64url.
        QVERIFY(QByteArray::fromBase64(
                    queryValue(authorization, u"state"_s).toLatin1(), QByteArray::Base64UrlEncoding)
                    .size()
            >= 16);

        const QJsonObject token = lastTokenRequest();
        const QByteArray verifier = token.value(u"code_verifier").toString().toLatin1();
        // These are the lengths that PKCE allows for a verifier.
        QVERIFY(verifier.size() >= 43 && verifier.size() <= 128);
        // Repeats the server's side of PKCE: the challenge sent with the first request must be the
        // hash of the verifier sent with the second. The 32 bytes of SHA-256 give 43 base64url
        // characters once the padding is left off; with the trailing equals sign the comparison
        // would fail.
        QCOMPARE(QString::fromLatin1(
                     QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
            queryValue(authorization, u"code_challenge"_s));
        QCOMPARE(token.value(u"client_secret").toString(), clientSecret);
        QCOMPARE(token.value(u"redirect_uri").toString(), redirectUri.toString());

        // The listener answered the one redirect with a page, then stopped.
        QCOMPARE(m_browser->pages.size(), 1);
        QCOMPARE(m_browser->pages.first().status, 200);
        QVERIFY(m_browser->pages.first().body.contains("You can close this tab"));
        QTcpSocket second;
        second.connectToHost(u"127.0.0.1"_s, quint16(redirectUri.port()));
        // A refused connection shows that the listener is gone and that no later request can reach
        // it.
        QVERIFY(!second.waitForConnected(2000));
    }

    void theBrowserIsToldHowTheSignInEnded_data()
    {
        QTest::addColumn<QString>("redirectError");
        QTest::addColumn<QString>("tokenError");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("page");
        // A code of 0 stands for a sign-in without an error. The first two columns say where a row
        // fails, at the redirect or at the token request, and no row fails at both.
        QTest::newRow("signed in") << QString() << QString() << 0 << 200 << u"Signed in"_s;
        // Cancelling is the user's own choice, so the page comes with status 200 although the
        // caller gets an error.
        QTest::newRow("cancelled")
            << u"access_denied"_s << QString() << 1 << 200 << u"cancelled the sign-in"_s;
        QTest::newRow("refused at consent")
            << u"invalid_scope"_s << QString() << 3 << 400 << u"refused the sign-in"_s;
        QTest::newRow("refused code")
            << QString() << u"invalid_client"_s << 3 << 400 << u"refused the sign-in"_s;
        QTest::newRow("expired code")
            << QString() << u"invalid_grant"_s << 11 << 400 << u"check that the computer's clock"_s;
    }

    void theBrowserIsToldHowTheSignInEnded()
    {
        QFETCH(QString, redirectError);
        QFETCH(QString, tokenError);
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, page);
        // Turns the server's good redirect into a refusal by adding the error and taking the code
        // out. The state stays in place, so the client still accepts the answer as its own.
        if (!redirectError.isEmpty())
            m_browser->rewriteRedirect = [&](const QUrl& url) {
                return withQueryValue(
                    withQueryValue(url, u"error"_s, redirectError), u"code"_s, std::nullopt);
            };
        // Has to be set before the sign-in starts, because it applies to the next token request
        // the server gets.
        if (!tokenError.isEmpty())
            BlockingHttp::send(
                "POST", QUrl(oauthServer() + u"/test/fail-next-token?error="_s + tokenError));
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        QCOMPARE(outcome.error ? outcome.error->code : 0, code);
        // Polled separately from the callback, since the browser may finish reading the page after
        // the sign-in has already ended.
        QTRY_COMPARE(m_browser->pages.size(), 1);
        const HeadlessBrowser::Page& answer = m_browser->pages.first();
        QCOMPARE(answer.status, status);
        QVERIFY2(QString::fromUtf8(answer.body).contains(page), answer.body.constData());
        // The invitation to return to the application belongs to the success page alone.
        QCOMPARE(answer.body.contains("return to Tallyra"), code == 0);
    }

    // Anyone on this machine can reach the port: a forged answer is shown an
    // error page, and the real one still completes the sign-in.
    void anAnswerWithoutItsStateDoesNotEndTheSignIn_data()
    {
        QTest::addColumn<std::optional<QString>>("state");
        QTest::newRow("wrong state") << std::optional(u"forged-state"_s);
        QTest::newRow("missing state") << std::optional<QString>();
    }

    void anAnswerWithoutItsStateDoesNotEndTheSignIn()
    {
        QFETCH(std::optional<QString>, state);
        QUrl redirect;
        // Keeps the genuine redirect for later and sends the browser to the altered one first. A
        // missing value removes the state instead of replacing it.
        m_browser->rewriteRedirect = [&](const QUrl& url) {
            redirect = url;
            return withQueryValue(url, u"state"_s, state);
        };
        OutputCapture errors(OutputCapture::Stream::error);
        Outcome& outcome = signIn();
        QTRY_COMPARE(m_browser->pages.size(), 1);
        QCOMPARE(m_browser->pages.first().status, 400);
        QCOMPARE(errors.lines().filter(u"refused a sign-in redirect"_s).size(), 1);
        // The forged answer has been refused and logged by now, yet the caller has heard nothing,
        // so the sign-in is still open for the genuine redirect.
        QCOMPARE(outcome.calls, 0);
        m_browser->visit(redirect);
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(outcome.result && !outcome.error);
    }

    // Holds the redirect back and lets a process of another user request it first, with the
    // correct code and state. The connection must be dropped because of who made it, and the same
    // address must still work for the user's own browser afterwards.
    void anotherUsersConnectionIsRefused()
    {
        QUrl redirect;
        Outcome& outcome = pendingSignIn(&redirect);
        QVERIFY(redirect.isValid());
        QProcess curl;
        // Changing to another user id needs the matching privilege, so the test has to run with
        // it.
        curl.start(u"setpriv"_s,
            { u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"curl"_s, u"-s"_s,
                u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, redirect.toString() });
        QTRY_COMPARE_WITH_TIMEOUT(curl.state(), QProcess::NotRunning, 10000);
        // curl prints 000 when it got no HTTP response at all. If setpriv had failed to start it,
        // the output would be empty, so this also proves that the request was really tried.
        QCOMPARE(curl.readAllStandardOutput(), QByteArray("000"));
        QVERIFY(curl.exitCode() != 0);
        QCOMPARE(outcome.calls, 0);
        m_browser->visit(redirect);
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(outcome.result && !outcome.error);
    }

    void idleAndOversizedRequestsDoNotBlockTheRedirect()
    {
        QUrl redirect;
        Outcome& outcome = pendingSignIn(&redirect);
        QVERIFY(redirect.isValid());
        // More idle connections than a process may keep files open, from a
        // process that may keep them.
        QProcess idle;
        // Puts the shell's error messages into the same text as its output, so they appear in the
        // failure message below.
        idle.setProcessChannelMode(QProcess::MergedChannels);
        // The shell raises its own limit, opens 1050 connections and keeps their descriptors. It
        // prints "held" once the last one is open, and the sleep keeps them open while the
        // redirect arrives.
        idle.start(u"bash"_s,
            { u"-c"_s,
                u"ulimit -n 4096 && for i in $(seq 1050); do exec {fd}<>/dev/tcp/127.0.0.1/%1 "
                "|| exit 1; done; echo held; sleep 60"_s.arg(redirect.port()) });
        QByteArray said;
        // Collects the output piece by piece, because each readAll() empties the buffer and the
        // word may not arrive in the first read.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (said += idle.readAll()).contains("held"), said.constData(), 30000);
        QTcpSocket oversized;
        oversized.connectToHost(u"127.0.0.1"_s, quint16(redirect.port()));
        QVERIFY(oversized.waitForConnected(5000));
        // Sends 100 KiB of request line without ending it, so a listener that waited for the line
        // to finish would go on buffering.
        oversized.write("GET /oauth2callback?" + QByteArray(100 * 1024, 'A'));
        // Either sign of refusal will do, a closed connection or a 431 answer. The 12 bytes looked
        // at are exactly the length of "HTTP/1.1 431", and peek leaves them in the buffer for the
        // next round.
        QTRY_VERIFY(oversized.state() != QAbstractSocket::ConnectedState
            || oversized.peek(12) == "HTTP/1.1 431");

        // The idle connections are still open at this point; their process is killed only after
        // the sign-in has completed.
        m_browser->visit(redirect);
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(outcome.result && !outcome.error);
        idle.kill();
        idle.waitForFinished();
    }

    // The code, the verifier and the secret go to the configured token
    // endpoint only, and its answer is read within bounds.
    void aFaultyTokenEndpointEndsTheSignIn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        // A 307 asks the sender to repeat the same method and body at the new address, so
        // following it would hand the code and the secret to another server.
        QTest::newRow("redirect") << u"redirect"_s << 4 << u"HTTP status 307"_s;
        QTest::newRow("oversized") << u"oversized"_s << 4 << u"too large"_s;
        QTest::newRow("slow") << u"slow"_s << 10 << u"did not answer the token request in time"_s;
    }

    void aFaultyTokenEndpointEndsTheSignIn()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, description);
        FakeHttpServer elsewhere;
        FakeHttpServer token;
        if (fault == u"redirect")
            token.respond(
                307, "{}", "Location: http://" + elsewhere.hostAndPort().toLatin1() + "/token\r\n");
        else if (fault == u"oversized")
            token.respond(200, "{\"access_token\": \"" + QByteArray(1024 * 1024, 'a') + "\"}");
        else
            token.drip("{\"access_token\": \"a\"}", std::chrono::milliseconds(1000));
        // Changes a copy of the current options, so the authorization endpoint stays with the real
        // server and a genuine code reaches the faulty endpoint. The client was built in init(),
        // so it must not have settled on the earlier address then.
        BackendOptions options = *BackendConfiguration::current();
        options.oauthTokenEndpoint = QUrl(u"http://"_s + token.hostAndPort() + u"/token"_s);
        BackendConfiguration::configure(options);
        // Small enough to be reached quickly: the oversized answer of more than 1 MiB passes the
        // 64 KiB allowed here, and the slow one has to be given up within the 10 seconds waited
        // for below.
        m_client->setTokenLimits({ std::chrono::seconds(5), std::chrono::seconds(2), 64 * 1024 });

        Outcome& outcome = signIn();
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
        QVERIFY(!outcome.result);
        QCOMPARE(outcome.error->code, code);
        QVERIFY2(outcome.error->localizedDescription.contains(description),
            qPrintable(outcome.error->localizedDescription));
        // One request means the failed exchange was not repeated, and the empty list below means
        // the redirect was not followed.
        QCOMPARE(token.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void aRequestToAnotherPathIsNotTheRedirect()
    {
        QUrl redirect;
        // Only the path is changed, so the request carries the right code and state. It must be
        // turned away for its path and must leave the sign-in pending.
        m_browser->rewriteRedirect = [&](const QUrl& url) {
            redirect = url;
            QUrl other = url;
            other.setPath(u"/elsewhere"_s);
            return other;
        };
        Outcome& outcome = signIn();
        QTRY_COMPARE(m_browser->pages.size(), 1);
        QVERIFY(m_browser->pages.first().status != 200);
        QCOMPARE(outcome.calls, 0);
        m_browser->visit(redirect);
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(outcome.result && !outcome.error);
    }

    void aRefusedCodeEndsWithTheTokenEndpointsError()
    {
        // Makes the next exchange fail. The error name chosen here must reach the caller in the
        // description.
        BlockingHttp::send(
            "POST", QUrl(oauthServer() + u"/test/fail-next-token?error=invalid_grant"_s));
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(!outcome.result);
        QVERIFY(outcome.error->localizedDescription.contains(u"invalid_grant"_s));
    }

    void theAppSchemeRedirectCompletesThePendingSignIn()
    {
        // No sign-in is pending yet, so even a well-formed redirect is not taken.
        QCOMPARE(
            m_client->handle(QUrl(u"app.tallyra.tallyra:/oauth2callback?code=x&state=y"_s)), false);
        // An empty address keeps the browser from following the redirect, so the loopback listener
        // does not complete the sign-in first.
        m_browser->rewriteRedirect = [](const QUrl&) { return QUrl(); };
        Outcome& outcome = signIn();
        QTRY_COMPARE(m_browser->redirects.size(), 1);
        QUrl handedOver = m_browser->redirects.first();
        // Rebuilds the redirect in its other form: the loopback scheme, host and port go, while
        // the path and the query with the real code and state stay.
        handedOver.setScheme(u"app.tallyra.tallyra"_s);
        handedOver.setAuthority({});
        // An address of another kind is declined while the sign-in is pending and must not use it
        // up, because the next call still has to complete it.
        QVERIFY(!m_client->handle(QUrl(u"https://example.com/?code=x"_s)));
        QVERIFY(m_client->handle(handedOver));
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(outcome.result && !outcome.error);
    }

    void aNewSignInOrTheTimeLimitEndsAPendingOne()
    {
        m_browser->rewriteRedirect = [](const QUrl&) { return QUrl(); };
        Outcome& first = signIn();
        QTRY_COMPARE(m_browser->redirects.size(), 1);
        // Set after the first sign-in has reached its redirect and before the second starts, so
        // the short limit is meant for the second one.
        m_client->setRedirectTimeout(std::chrono::milliseconds(300));
        Outcome& second = signIn();
        QTRY_COMPARE(first.calls, 1);
        QCOMPARE(first.error->code, 8);
        // The first sign-in ends because the second replaced it, with code 8, while the second is
        // still waiting. The second then runs into its 300 milliseconds and ends with code 6, so
        // the two causes stay apart.
        QCOMPARE(second.calls, 0);
        QTRY_COMPARE(second.calls, 1);
        QCOMPARE(second.error->code, 6);
        QVERIFY(!m_client->isPending());
    }

private:
    // A sign-in whose redirect the browser does not follow yet: `redirect`.
    Outcome& pendingSignIn(QUrl* redirect)
    {
        m_browser->rewriteRedirect = [](const QUrl&) { return QUrl(); };
        Outcome& outcome = signIn();
        // On a timeout the address is left invalid, and callers check it themselves, because
        // QVERIFY cannot return from a function that has a result.
        if (QTest::qWaitFor([&] { return !m_browser->redirects.isEmpty(); }))
            *redirect = m_browser->redirects.first();
        return outcome;
    }

    // Starts a sign-in without waiting for it, so a test can act while it is pending and poll the
    // returned Outcome.
    Outcome& signIn()
    {
        // Each Outcome is allocated on its own. When a second sign-in makes the vector grow, the
        // pointer in the first callback and the reference the test holds stay valid.
        m_outcomes.push_back(std::make_unique<Outcome>());
        Outcome* outcome = m_outcomes.back().get();
        m_client->signIn(&m_window, this, [outcome](auto result, auto error) {
            outcome->result = result;
            outcome->error = error;
            ++outcome->calls;
        });
        return *outcome;
    }

    QObject m_window;
    std::unique_ptr<HeadlessBrowser> m_browser;
    std::unique_ptr<OAuthSignInClient> m_client;
    std::vector<std::unique_ptr<Outcome>> m_outcomes;
};

QTEST_MAIN(TestOAuthSignInClient)
#include "test_oauth_sign_in_client.moc"
