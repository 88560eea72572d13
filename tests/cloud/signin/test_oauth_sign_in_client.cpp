// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/signin/OAuthSignInClient.h"
#include "support/BlockingHttp.h"
#include "support/HeadlessBrowser.h"
#include "support/OutputCapture.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const auto clientId = u"desktop-client.apps.example.com"_s;
const auto clientSecret = u"desktop-secret-value"_s;

QString oauthServer()
{
    return TestEnvironment::required("TALLYRA_OAUTH_SERVER");
}

QString queryValue(const QUrl& url, const QString& key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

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

QJsonObject lastTokenRequest()
{
    const BlockingHttp::Response response
        = BlockingHttp::send("GET", QUrl(oauthServer() + u"/test/token-requests"_s));
    return QJsonDocument::fromJson(response.body).array().last().toObject();
}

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
        BackendConfiguration::configure(options);
        m_browser = std::make_unique<HeadlessBrowser>();
        m_client = std::make_unique<OAuthSignInClient>();
        m_client->setConfiguration(SignInConfiguration { clientId });
    }

    void cleanup()
    {
        m_client.reset();
        m_browser.reset();
    }

    void signsInWithPkceAndState()
    {
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY2(!outcome.error,
            qPrintable(outcome.error ? outcome.error->localizedDescription : QString()));
        QVERIFY(outcome.result && outcome.result->user && outcome.result->user->idToken);
        const QJsonObject idClaims = claims(*outcome.result->user->idToken);
        QCOMPARE(idClaims.value(u"aud").toString(), clientId);
        QCOMPARE(idClaims.value(u"sub").toString(), u"browser-user"_s);
        QVERIFY(!outcome.result->user->accessToken.isEmpty());

        const QUrl authorization = m_browser->opened.first();
        QCOMPARE(queryValue(authorization, u"response_type"_s), u"code"_s);
        QCOMPARE(queryValue(authorization, u"client_id"_s), clientId);
        QCOMPARE(queryValue(authorization, u"scope"_s), u"openid email profile"_s);
        QCOMPARE(queryValue(authorization, u"code_challenge_method"_s), u"S256"_s);
        const QUrl redirectUri(queryValue(authorization, u"redirect_uri"_s));
        QCOMPARE(redirectUri.host(), u"127.0.0.1"_s);
        // At least 128 random bits of state, in base64url.
        QVERIFY(QByteArray::fromBase64(
                    queryValue(authorization, u"state"_s).toLatin1(), QByteArray::Base64UrlEncoding)
                    .size()
            >= 16);

        const QJsonObject token = lastTokenRequest();
        const QByteArray verifier = token.value(u"code_verifier").toString().toLatin1();
        QVERIFY(verifier.size() >= 43 && verifier.size() <= 128);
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
        QVERIFY(!second.waitForConnected(2000));
    }

    void refusedRedirectsEndWithAnError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("logged");
        QTest::newRow("wrong state") << u"state"_s << std::optional(u"forged-state"_s) << 2 << true;
        QTest::newRow("missing state") << u"state"_s << std::optional<QString>() << 2 << true;
        QTest::newRow("cancelled") << u"error"_s << std::optional(u"access_denied"_s) << 1 << false;
        QTest::newRow("refused") << u"error"_s << std::optional(u"invalid_scope"_s) << 3 << false;
    }

    void refusedRedirectsEndWithAnError()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
        QFETCH(int, code);
        QFETCH(bool, logged);
        m_browser->rewriteRedirect = [&](const QUrl& url) {
            const QUrl changed = withQueryValue(url, key, value);
            return key == u"error" ? withQueryValue(changed, u"code"_s, std::nullopt) : changed;
        };
        OutputCapture errors(OutputCapture::Stream::error);
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(!outcome.result);
        QCOMPARE(outcome.error->code, code);
        QCOMPARE(errors.lines().filter(u"refused a sign-in redirect"_s).size(), logged ? 1 : 0);
        // Nothing was exchanged for a token.
        QTest::qWait(200);
        QCOMPARE(outcome.calls, 1);
    }

    void aRequestToAnotherPathIsNotTheRedirect()
    {
        QUrl redirect;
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
        BlockingHttp::send("POST", QUrl(oauthServer() + u"/test/fail-next-token"_s));
        Outcome& outcome = signIn();
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(!outcome.result);
        QVERIFY(outcome.error->localizedDescription.contains(u"invalid_grant"_s));
    }

    void theAppSchemeRedirectCompletesThePendingSignIn()
    {
        QCOMPARE(
            m_client->handle(QUrl(u"app.tallyra.tallyra:/oauth2callback?code=x&state=y"_s)), false);
        m_browser->rewriteRedirect = [](const QUrl&) { return QUrl(); };
        Outcome& outcome = signIn();
        QTRY_COMPARE(m_browser->redirects.size(), 1);
        QUrl handedOver = m_browser->redirects.first();
        handedOver.setScheme(u"app.tallyra.tallyra"_s);
        handedOver.setAuthority({});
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
        m_client->setRedirectTimeout(std::chrono::milliseconds(300));
        Outcome& second = signIn();
        QTRY_COMPARE(first.calls, 1);
        QCOMPARE(first.error->code, 8);
        QCOMPARE(second.calls, 0);
        QTRY_COMPARE(second.calls, 1);
        QCOMPARE(second.error->code, 6);
        QVERIFY(!m_client->isPending());
    }

private:
    Outcome& signIn()
    {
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
