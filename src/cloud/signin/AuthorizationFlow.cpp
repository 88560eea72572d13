// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/AuthorizationFlow.h"

#include "cloud/signin/LoopbackReplyHandler.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>

#include <array>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds tokenRequestTimeout { 30 };

IdentityError signInError(int code, const QString& description)
{
    return IdentityError { u"SignInClient"_s, code, description };
}

// base64url without padding of `bytes` random bytes from the system's source.
QByteArray randomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void logRefusal(const char* what)
{
    std::fprintf(stderr, "Tallyra: refused a sign-in redirect: %s\n", what);
    std::fflush(stderr);
}

} // namespace

AuthorizationFlow::AuthorizationFlow(AuthorizationRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_network(new QNetworkAccessManager(this))
    , m_handler(new LoopbackReplyHandler(this))
    , m_flow(new QOAuth2AuthorizationCodeFlow(m_network, this))
    , m_state(QString::fromLatin1(randomToken(32))) // 256 bits
    , m_verifier(randomToken(48)) // 64 characters, within RFC 7636's 43..128
{
    m_network->setTransferTimeout(int(std::chrono::milliseconds(tokenRequestTimeout).count()));
    // Connected before the flow's own handling, so a redirect is checked first.
    connect(m_handler, &QAbstractOAuthReplyHandler::callbackReceived, this,
        &AuthorizationFlow::inspectRedirect);
    connect(m_handler, &LoopbackReplyHandler::tokenRequestFailed, this,
        [this](const QString& description) { end(std::nullopt, signInError(4, description)); });

    m_flow->setReplyHandler(m_handler);
    m_flow->setClientIdentifier(m_request.clientId);
    m_flow->setAuthorizationUrl(m_request.authorizationEndpoint);
    m_flow->setAccessTokenUrl(m_request.tokenEndpoint);
    m_flow->setScope(u"openid email profile"_s);
    m_flow->setState(m_state);
    const QByteArray challenge
        = QCryptographicHash::hash(m_verifier, QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Qt 6.4 has no PKCE of its own, and the secret goes in the form body
    // the way Google's token endpoint reads it.
    m_flow->setModifyParametersFunction(
        [this, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->replace(u"state"_s, m_state);
                parameters->replace(u"code_challenge"_s, QString::fromLatin1(challenge));
                parameters->replace(u"code_challenge_method"_s, u"S256"_s);
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->replace(u"code_verifier"_s, QString::fromLatin1(m_verifier));
                if (!m_request.clientSecret.isEmpty())
                    parameters->replace(u"client_secret"_s,
                        QString::fromLatin1(QUrl::toPercentEncoding(m_request.clientSecret)));
            }
        });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        if (!QDesktopServices::openUrl(url))
            end(std::nullopt,
                signInError(5, tr("No web browser could be opened for the sign-in.")));
    });
    connect(m_flow, &QAbstractOAuth::granted, this, &AuthorizationFlow::takeTokens);

    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_request.redirectTimeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        end(std::nullopt,
            signInError(6, tr("The sign-in did not come back from the browser in time.")));
    });
}

AuthorizationFlow::~AuthorizationFlow() = default;

void AuthorizationFlow::start()
{
    if (!m_handler->isListening()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                end(std::nullopt,
                    signInError(7, tr("No local port could be opened for the sign-in.")));
            },
            Qt::QueuedConnection);
        return;
    }
    m_timeout.start();
    m_flow->grant();
}

void AuthorizationFlow::offer(const QVariantMap& redirect)
{
    if (m_ended)
        return;
    // Through the handler, so the flow sees it exactly as a loopback redirect.
    Q_EMIT m_handler->callbackReceived(redirect);
}

void AuthorizationFlow::cancel(const IdentityError& error)
{
    end(std::nullopt, error);
}

void AuthorizationFlow::inspectRedirect(const QVariantMap& redirect)
{
    if (m_ended || m_redirected)
        return;
    // One redirect per sign-in: the listener takes no further request.
    m_redirected = true;
    m_handler->close();

    const QString state = redirect.value(u"state"_s).toString();
    if (state.isEmpty() || state != m_state) {
        logRefusal(state.isEmpty() ? "no state" : "the state does not match");
        end(std::nullopt,
            signInError(
                2, tr("The sign-in answer did not belong to this sign-in and was refused.")));
        return;
    }
    const QString error = redirect.value(u"error"_s).toString();
    if (error == u"access_denied") {
        end(std::nullopt, signInError(1, tr("The sign-in was cancelled.")));
        return;
    }
    if (!error.isEmpty()) {
        end(std::nullopt,
            signInError(3, tr("The sign-in server refused the sign-in (%1).").arg(error.left(64))));
        return;
    }
    if (redirect.value(u"code"_s).toString().isEmpty())
        end(std::nullopt, signInError(3, tr("The sign-in answer held no authorization code.")));
    // Otherwise the flow exchanges the code next.
}

void AuthorizationFlow::takeTokens()
{
    const QString idToken = m_flow->extraTokens().value(u"id_token"_s).toString();
    SignInUser user { idToken.isEmpty() ? std::nullopt : std::optional<QString>(idToken),
        m_flow->token() };
    end(SignInResult { user }, std::nullopt);
}

void AuthorizationFlow::end(std::optional<SignInResult> result, std::optional<IdentityError> error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timeout.stop();
    m_handler->close();
    Q_EMIT finished(std::move(result), std::move(error));
}
