// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/IdentityToolkit.h"

#include "cloud/network/BoundedReply.h"
#include "cloud/network/TokenScrubber.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds the requests that trade a Google credential or a refresh token for Firebase tokens, and
// turns the answers into a FirebaseSession or a thrown IdentityFailure. Both public coroutines run
// the same path: a request builder makes the body, post() sends it and hands back the parsed JSON,
// and sessionFrom() or refreshed() checks the fields before a session leaves. The failure's kind
// tells a refusal from an outage. The endpoints are fixed in the constructor, while the timeout is
// read anew for each request.
const auto errorDomain = u"IdentityToolkit"_s;
constexpr qint64 maximumAnswerSize = 1024 * 1024;

// Only the leading code of the service's message (e.g. "INVALID_REFRESH_TOKEN"):
// what follows it may quote what was sent.
QString serviceCode(const QJsonObject& answer)
{
    // A missing or mistyped level yields an empty object or string, so any JSON shape is accepted.
    // "USER_DISABLED : some text" gives "USER_DISABLED"; a message starting in lower case gives an
    // empty code.
    const QString message = answer.value(u"error").toObject().value(u"message").toString();
    static const QRegularExpression code(u"^[A-Z][A-Z0-9_]*"_s);
    const QRegularExpressionMatch match = code.match(message);
    return match.hasMatch() ? match.captured() : QString();
}

QString describeRefusal(const QString& code)
{
    // Codes outside this list still count as refusals; the list only selects the wording shown to
    // the user.
    static const QStringList sessionEnded { u"TOKEN_EXPIRED"_s, u"INVALID_REFRESH_TOKEN"_s,
        u"USER_DISABLED"_s, u"USER_NOT_FOUND"_s, u"INVALID_GRANT_TYPE"_s };
    if (sessionEnded.contains(code))
        return IdentityToolkit::tr("The session is no longer valid (%1).").arg(code);
    if (code == u"INVALID_IDP_RESPONSE")
        return IdentityToolkit::tr("The Google sign-in was not accepted (%1).").arg(code);
    if (code.isEmpty())
        return IdentityToolkit::tr("The authentication service refused the request.");
    return IdentityToolkit::tr("The authentication service refused the request (%1).").arg(code);
}

QDateTime expiryIn(const QJsonValue& seconds)
{
    // The service sends the lifetime as a decimal string; an hour if it does not.
    bool ok = false;
    // Going through QVariant accepts a JSON number as well as a string: "1800" and 1800 both give
    // 30 minutes from now. Missing, unparsable, zero or negative values fall back to 3600 seconds.
    const qint64 value = seconds.toVariant().toString().toLongLong(&ok);
    return QDateTime::currentDateTimeUtc().addSecs(ok && value > 0 ? value : 3600);
}

std::optional<QString> optionalString(const QJsonObject& object, QStringView key)
{
    // An empty string counts as absent, so a blank name or email becomes none.
    const QString value = object.value(key).toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// The coroutine may resume from a signal of the very object it owns; deleting that at once would
// destroy it while it is still emitting, so deletion waits for the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Built outside the coroutines: GCC 12 miscompiles initializer lists in them.
QByteArray signInRequest(const IdentityClient::GoogleCredential& credential)
{
    // The provider's parameters form a URL-encoded string that travels as one field inside the
    // JSON request, hence two layers of encoding.
    QUrlQuery postBody;
    postBody.addQueryItem(u"id_token"_s, credential.idToken);
    if (!credential.accessToken.isEmpty())
        postBody.addQueryItem(u"access_token"_s, credential.accessToken);
    postBody.addQueryItem(u"providerId"_s, u"google.com"_s);
    const QJsonObject request {
        { u"postBody"_s, postBody.toString(QUrl::FullyEncoded) },
        { u"requestUri"_s, u"http://localhost"_s },
        { u"returnSecureToken"_s, true },
        { u"returnIdpCredential"_s, true },
    };
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

QStringList secretsOf(const IdentityClient::GoogleCredential& credential)
{
    // Lists just the tokens this request sends; the grant token is not part of it.
    return { credential.idToken, credential.accessToken };
}

QStringList secretsOf(const FirebaseSession& session)
{
    return { session.refreshToken, session.idToken };
}

QByteArray refreshRequest(const FirebaseSession& session)
{
    QUrlQuery form;
    form.addQueryItem(u"grant_type"_s, u"refresh_token"_s);
    // QUrlQuery leaves a "+" as it is, and a form decoder reads that as a space. Encoding the
    // token first keeps it intact: "a+b/c" is sent as "a%2Bb%2Fc".
    form.addQueryItem(
        u"refresh_token"_s, QString::fromLatin1(QUrl::toPercentEncoding(session.refreshToken)));
    return form.toString(QUrl::FullyEncoded).toUtf8();
}

FirebaseSession sessionFrom(const QJsonObject& json)
{
    FirebaseSession session;
    session.user.uid = json.value(u"localId").toString();
    session.user.displayName = optionalString(json, u"displayName");
    session.user.email = optionalString(json, u"email");
    session.idToken = json.value(u"idToken").toString();
    session.refreshToken = json.value(u"refreshToken").toString();
    session.expiresAt = expiryIn(json.value(u"expiresIn"));
    // A successful HTTP status is not enough: without uid, ID token and refresh token the session
    // could be neither identified nor renewed. The errorMessage is wrapped in the shape of an
    // error answer so that serviceCode() can read it. grantToken stays empty here, as it is not
    // taken from the answer.
    if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty()) {
        // E.g. an account that exists with another provider ("needConfirmation").
        const QJsonObject error { { u"message"_s, json.value(u"errorMessage").toString() } };
        throw IdentityFailure(IdentityError { errorDomain, 0,
                                  describeRefusal(serviceCode({ { u"error"_s, error } })) },
            IdentityFailure::Kind::rejected);
    }
    return session;
}

FirebaseSession refreshed(FirebaseSession session, const QJsonObject& json)
{
    const QString idToken = json.value(u"id_token").toString();
    const QString uid = json.value(u"user_id").toString();
    // A missing user_id is tolerated, but a different one must not replace the tokens of this
    // account. The kind is unreachable, so a malformed answer is not taken for a revoked session.
    if (idToken.isEmpty() || (!uid.isEmpty() && uid != session.user.uid))
        throw IdentityFailure(
            IdentityError { errorDomain, 0,
                IdentityToolkit::tr("The authentication service sent no usable token.") },
            IdentityFailure::Kind::unreachable);
    session.idToken = idToken;
    // The old refresh token stays in use unless a new one came; the account and grant token carry
    // over from the session passed in.
    if (const QString renewed = json.value(u"refresh_token").toString(); !renewed.isEmpty())
        session.refreshToken = renewed;
    session.expiresAt = expiryIn(json.value(u"expires_in"));
    return session;
}

IdentityFailure failureOf(int status, QNetworkReply::NetworkError networkError,
    const QJsonObject& json, const QStringList& secrets)
{
    // Only a 4xx answer with an "error" member is a refusal. A 404 page from a proxy, which has no
    // such JSON, counts as unreachable, as does a 503.
    if (status >= 400 && status < 500 && json.contains(u"error")) {
        const QString description = scrubTokens(describeRefusal(serviceCode(json)), secrets);
        return IdentityFailure(
            IdentityError { errorDomain, status, description }, IdentityFailure::Kind::rejected);
    }
    // Status 0 means no HTTP answer arrived, so the Qt network error number is shown instead.
    const QString detail = status ? IdentityToolkit::tr("HTTP status %1").arg(status)
                                  : IdentityToolkit::tr("network error %1").arg(int(networkError));
    return IdentityFailure(
        IdentityError { errorDomain, status,
            IdentityToolkit::tr("The authentication service could not be reached (%1).")
                .arg(detail) },
        IdentityFailure::Kind::unreachable);
}

} // namespace

// The body of a successful answer. It is an empty object when the body was no JSON object, so
// whoever uses it must check the fields it needs.
struct IdentityToolkit::Answer {
    QJsonObject json;
};

IdentityToolkit::IdentityToolkit(QString apiKey, QNetworkAccessManager* network)
    : m_apiKey(std::move(apiKey))
    , m_network(network)
{
    const QString emulator = qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST");
    m_emulator = !emulator.isEmpty();
    // With an emulator, the Google host name becomes the first segment of the path under the
    // emulator's host and port.
    const QString prefix = m_emulator ? u"http://"_s + emulator + u'/' : u"https://"_s;
    m_identityToolkit
        = QUrl(prefix + u"identitytoolkit.googleapis.com/v1/accounts:signInWithIdp"_s);
    m_secureToken = QUrl(prefix + u"securetoken.googleapis.com/v1/token"_s);
    QUrlQuery key;
    key.addQueryItem(u"key"_s, m_apiKey);
    m_identityToolkit.setQuery(key);
    m_secureToken.setQuery(key);
}

QCoro::Task<FirebaseSession> IdentityToolkit::signInWithIdp(
    IdentityClient::GoogleCredential credential)
{
    const Answer answer = co_await post(m_identityToolkit, QByteArrayLiteral("application/json"),
        signInRequest(credential), secretsOf(credential));
    co_return sessionFrom(answer.json);
}

QCoro::Task<FirebaseSession> IdentityToolkit::refresh(FirebaseSession session)
{
    const Answer answer
        = co_await post(m_secureToken, QByteArrayLiteral("application/x-www-form-urlencoded"),
            refreshRequest(session), secretsOf(session));
    co_return refreshed(std::move(session), answer.json);
}

// Parameters are taken by value because they must live in the coroutine frame: secrets is read
// after the wait, when a caller's temporaries may be gone.
QCoro::Task<IdentityToolkit::Answer> IdentityToolkit::post(
    QUrl url, QByteArray contentType, QByteArray body, QStringList secrets)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A redirect would carry the credential to another host.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // With the default timeout of 30000 ms the two time limits are 30 and 60 seconds, and the size
    // limit is 1 MiB.
    BoundedReply::setLimits(request, RequestLimits { m_timeout, 2 * m_timeout, maximumAnswerSize });
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->post(request, body));
    QNetworkReply* raw = reply.get();
    co_await BoundedReply::finish(raw);

    // The attribute is unset when no HTTP answer came, and toInt() then gives 0.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject json = QJsonDocument::fromJson(raw->readAll()).object();
    // The network error is checked too, since a transfer can fail after a 200 status was received.
    // Redirects are not followed, so a 302 ends up in failureOf() as unreachable.
    if (status >= 200 && status < 300 && raw->error() == QNetworkReply::NoError)
        co_return Answer { json };
    throw failureOf(status, raw->error(), json, secrets);
}
