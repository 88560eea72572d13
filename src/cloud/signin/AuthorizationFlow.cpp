// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/AuthorizationFlow.h"

#include "base/Console.h"
#include "cloud/network/BoundedNetworkAccessManager.h"
#include "cloud/signin/LoopbackReplyHandler.h"
#include "cloud/signin/SignInError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// base64url without padding of `bytes` random bytes from the system's source.
QByteArray randomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    // Three bytes give four characters, so 32 bytes make 43 characters and 48 make 64, all from an
    // alphabet that needs no escaping in a query.
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Callers pass a fixed reason rather than the redirect, so neither its code nor its state reaches
// the log.
void logRefusal(const char* what)
{
    Console::tell(u"refused a sign-in redirect: "_s + QString::fromUtf8(what));
}

LoopbackPage wrongStatePage()
{
    return { 400, AuthorizationFlow::tr("Not this sign-in"),
        AuthorizationFlow::tr("This answer does not belong to the sign-in Tallyra is waiting for. "
                              "Tallyra is still waiting for its own.") };
}

// What the browser is shown for the way the sign-in ended.
LoopbackPage pageFor(const std::optional<IdentityError>& error)
{
    if (!error)
        return { 200, AuthorizationFlow::tr("Signed in"),
            AuthorizationFlow::tr(
                "You are signed in with Google. You can close this tab and return to Tallyra.") };
    if (SignInError::is(*error, SignInError::cancelled))
        return { 200, AuthorizationFlow::tr("Sign-in cancelled"),
            AuthorizationFlow::tr(
                "You cancelled the sign-in. To sign in, choose \u201cSign In with Google\u201d in "
                "Tallyra's menu again.") };
    if (SignInError::is(*error, SignInError::expired))
        return { 400, AuthorizationFlow::tr("Sign-in expired"),
            AuthorizationFlow::tr(
                "The sign-in answer was no longer valid. Start the sign-in again from Tallyra's "
                "menu; if this keeps happening, check that the computer's clock is right.") };
    if (SignInError::is(*error, SignInError::tokenRequestTimedOut))
        return { 504, AuthorizationFlow::tr("Sign-in not completed"),
            AuthorizationFlow::tr(
                "The account server did not answer in time. Start the sign-in again from "
                "Tallyra's menu.") };
    return { 400, AuthorizationFlow::tr("Sign-in refused"),
        AuthorizationFlow::tr(
            "The account server refused the sign-in: %1 Start the sign-in again from Tallyra's "
            "menu.")
            .arg(error->localizedDescription) };
}

} // namespace

// Sets up the library's flow and its signals, but leaves opening the browser and starting the
// timeout to start(). Members are initialized in the order the header declares them: m_network has
// to stay ahead of m_flow, which is constructed with it.
AuthorizationFlow::AuthorizationFlow(AuthorizationRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_network(&BoundedNetworkAccessManager::current())
    , m_handler(new LoopbackReplyHandler(this))
    , m_flow(new QOAuth2AuthorizationCodeFlow(m_network, this))
    , m_state(QString::fromLatin1(randomToken(32))) // 256 bits
    , m_verifier(randomToken(48)) // 64 characters, within RFC 7636's 43..128
{
    // Redirects come to this flow first and reach the library through callbackReceived only once
    // their state has been checked.
    connect(m_handler->listener(), &LoopbackListener::redirected, this,
        &AuthorizationFlow::takeLoopbackRedirect);
    connect(m_handler, &LoopbackReplyHandler::tokenRequestFailed, this,
        [this](const IdentityError& error) { end(std::nullopt, error); });

    // The library's token request: bounded, and gone with this flow.
    m_network->limitEndpoint(m_request.tokenEndpoint, m_request.tokenLimits, this);
    m_flow->setReplyHandler(m_handler);
    m_flow->setClientIdentifier(m_request.clientId);
    m_flow->setAuthorizationUrl(m_request.authorizationEndpoint);
    m_flow->setAccessTokenUrl(m_request.tokenEndpoint);
    m_flow->setScope(u"openid email profile"_s);
    m_flow->setState(m_state);
    // Only this hash passes through the browser. The verifier itself follows in the token request,
    // so someone who sees the authorization URL and the code still cannot redeem the code.
    const QByteArray challenge
        = QCryptographicHash::hash(m_verifier, QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Qt 6.4 has no PKCE of its own, and the secret goes in the form body
    // the way Google's token endpoint reads it.
    m_flow->setModifyParametersFunction(
        [this, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                // The map can hold several values for a key; replace() keeps a single one where
                // insert() could send a second state beside the library's.
                parameters->replace(u"state"_s, m_state);
                parameters->replace(u"code_challenge"_s, QString::fromLatin1(challenge));
                parameters->replace(u"code_challenge_method"_s, u"S256"_s);
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->replace(u"code_verifier"_s, QString::fromLatin1(m_verifier));
                // An empty secret is left out rather than sent as an empty field. Any other is
                // percent-encoded first, so a '+' travels as %2B and is not read as a space.
                if (!m_request.clientSecret.isEmpty())
                    parameters->replace(u"client_secret"_s,
                        QString::fromLatin1(QUrl::toPercentEncoding(m_request.clientSecret)));
            }
        });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        if (!QDesktopServices::openUrl(url))
            end(std::nullopt,
                SignInError::make(
                    SignInError::noBrowser, tr("No web browser could be opened for the sign-in.")));
    });
    connect(m_flow, &QAbstractOAuth::granted, this, &AuthorizationFlow::takeTokens);

    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_request.redirectTimeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        end(std::nullopt,
            SignInError::make(SignInError::timedOut,
                tr("The sign-in did not come back from the browser in time.")));
    });
}

AuthorizationFlow::~AuthorizationFlow() = default;

void AuthorizationFlow::start()
{
    if (!m_handler->isListening()) {
        // Queued, so finished() comes after start() has returned, and a caller that connects just
        // after the call still hears it. With this flow as context, the call is dropped if the
        // flow is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                end(std::nullopt,
                    SignInError::make(
                        SignInError::noPort, tr("No local port could be opened for the sign-in.")));
            },
            Qt::QueuedConnection);
        return;
    }
    // Started before grant(), which may fail to open a browser and end the flow on the spot; end()
    // then stops the timer. Started afterwards, it would run on in an ended flow.
    m_timeout.start();
    m_flow->grant();
}

void AuthorizationFlow::offer(const QVariantMap& redirect)
{
    // The page inspectRedirect() returns is dropped, as there is no connection to show it on. With
    // a wrong state the flow goes on waiting.
    if (!m_ended)
        inspectRedirect(redirect);
}

// Unless the flow has ended before, finished() is emitted before this returns.
void AuthorizationFlow::cancel(const IdentityError& error)
{
    end(std::nullopt, error);
}

void AuthorizationFlow::takeLoopbackRedirect(const QVariantMap& redirect, QTcpSocket* socket)
{
    // A late or repeated request gets a page but cannot change the flow: after the end it is shown
    // the result, during the code exchange the wrong-state page.
    if (m_ended || m_redirected) {
        LoopbackListener::respond(socket, m_ended ? pageFor(m_error) : wrongStatePage());
        return;
    }
    // When the redirect itself ends the flow, end() runs while m_browser is still null and answers
    // nobody; the page comes back here and goes out on this connection.
    if (const std::optional<LoopbackPage> page = inspectRedirect(redirect)) {
        LoopbackListener::respond(socket, *page);
        return;
    }
    // Answered once the code is exchanged (or the flow ends otherwise).
    m_browser = socket;
    if (m_ended)
        LoopbackListener::respond(socket, pageFor(m_error));
}

std::optional<LoopbackPage> AuthorizationFlow::inspectRedirect(const QVariantMap& redirect)
{
    // Needed for offer(), which checks only m_ended: a second redirect must not start another
    // exchange while the first is under way.
    if (m_redirected)
        return wrongStatePage();
    // Anyone on this machine may reach the port or hand over a URL: without
    // this sign-in's state the answer is not ours, and the real one may
    // still come.
    const QString state = redirect.value(u"state"_s).toString();
    if (state.isEmpty() || state != m_state) {
        logRefusal(state.isEmpty() ? "no state" : "the state does not match");
        return wrongStatePage();
    }
    // Set before any signal goes out, so a redirect that arrives from inside a slot is not taken
    // as well.
    m_redirected = true;
    // The browser came back: what remains is bounded by the token request.
    m_timeout.stop();
    // Drops the connections still waiting to send a request. The one that brought this redirect
    // has already been taken off that list by LoopbackListener::read(), so it survives to show the
    // result.
    m_handler->listener()->close();
    // The error is looked at before the code, so a redirect holding both ends the flow. Its text
    // comes from the query and is cut to 64 characters before it goes into a message.
    const QString error = redirect.value(u"error"_s).toString();
    if (error == u"access_denied")
        end(std::nullopt,
            SignInError::make(SignInError::cancelled, tr("The sign-in was cancelled.")));
    else if (!error.isEmpty())
        end(std::nullopt,
            SignInError::make(SignInError::refused,
                tr("The sign-in server refused the sign-in (%1).").arg(error.left(64))));
    else if (redirect.value(u"code"_s).toString().isEmpty())
        end(std::nullopt,
            SignInError::make(
                SignInError::refused, tr("The sign-in answer held no authorization code.")));
    else
        Q_EMIT m_handler->callbackReceived(redirect); // the flow exchanges the code next
    // Either one of the branches above or a slot of callbackReceived may have ended the flow. If
    // not, the browser waits for the token request.
    if (m_ended)
        return pageFor(m_error);
    return std::nullopt;
}

void AuthorizationFlow::takeTokens()
{
    // The identity token is not one of the plain OAuth fields, so it is read from the extra ones.
    // A missing one becomes nullopt, not an empty string.
    const QString idToken = m_flow->extraTokens().value(u"id_token"_s).toString();
    SignInUser user { idToken.isEmpty() ? std::nullopt : std::optional<QString>(idToken),
        m_flow->token() };
    if (!m_flow->refreshToken().isEmpty())
        user.refreshToken = m_flow->refreshToken();
    end(SignInResult { user }, std::nullopt);
}

// Success, failure, timeout and cancelling all leave through here. The first call decides and
// later ones do nothing, so a token error that follows a timeout is not reported.
void AuthorizationFlow::end(std::optional<SignInResult> result, std::optional<IdentityError> error)
{
    if (m_ended)
        return;
    m_ended = true;
    // Kept because the parameter is moved into the signal below, while late requests still need
    // the page for it.
    m_error = error;
    m_timeout.stop();
    m_handler->listener()->close();
    // m_browser is null when no redirect came over the loopback, as after a timeout or offer(),
    // and respond() then does nothing.
    LoopbackListener::respond(m_browser, pageFor(error));
    // A slot must not delete the flow directly, since inspectRedirect() still reads m_ended after
    // end() returns; deleteLater() is the way.
    Q_EMIT finished(std::move(result), std::move(error));
}
