// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/OAuthSignInClient.h"

#include "base/ApplicationProperties.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/signin/AuthorizationFlow.h"
#include "cloud/signin/SignInError.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Runs the browser sign-in as one AuthorizationFlow at a time. signIn() cancels a flow still
// pending, checks the configuration and starts a new flow, whose finished signal leads to the
// caller's completion; handle() passes a redirect URL to that same flow. Both go through
// m_pending, which may be null or still point to a flow that has ended, so each use tests for
// both. Creating the first client also installs a process-wide logging filter.
IdentityError signInError(SignInError::Code code, const QString& text)
{
    return SignInError::make(code, text);
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Qt's OAuth classes warn with the redirect URL, code and state included;
// this client reports every failure itself, without them.
void quietNetworkAuth(QLoggingCategory* category)
{
    // The earlier filter goes first, so its choices for other categories stand and it cannot
    // switch these messages on again. It is still null while installFilter() runs the new filter
    // over the categories that exist already.
    if (previousFilter)
        previousFilter(category);
    // Compares only the first 14 characters, so subcategories starting with "qt.networkauth" match
    // too. Critical messages stay enabled.
    if (qstrncmp(category->categoryName(), "qt.networkauth", 14) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

} // namespace

OAuthSignInClient::OAuthSignInClient(QObject* parent)
    : QObject(parent)
{
    // Installed once per process, however many clients are made: a second installation would store
    // quietNetworkAuth as its own predecessor, and it would call itself without end.
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(quietNetworkAuth);
        return true;
    }();
    Q_UNUSED(installed);
}

OAuthSignInClient::~OAuthSignInClient()
{
    delete m_pending;
}

void OAuthSignInClient::setConfiguration(const SignInConfiguration& configuration)
{
    m_configuration = configuration;
}

std::optional<SignInConfiguration> OAuthSignInClient::configuration() const
{
    return m_configuration;
}

bool OAuthSignInClient::isPending() const
{
    const AuthorizationFlow* flow = m_pending.data();
    return flow && !flow->hasEnded();
}

void OAuthSignInClient::signIn(QObject*, QObject* context, Completion completion)
{
    // The browser shows the sign-in; the window only says who asked.
    const QPointer<QObject> guard(context);
    const auto deliver = [guard, completion](std::optional<SignInResult> result,
                             std::optional<IdentityError> error) {
        // Never inside signIn(), and dropped with the context.
        QMetaObject::invokeMethod(
            guard,
            [guard, completion, result, error] {
                if (guard)
                    completion(result, error);
            },
            Qt::QueuedConnection);
    };
    // Comes before the configuration check, so a call that then fails as notConfigured has still
    // ended the earlier sign-in.
    if (AuthorizationFlow* previous = m_pending.data(); previous && !previous->hasEnded())
        previous->cancel(signInError(
            SignInError::superseded, OAuthSignInClient::tr("A new sign-in was started.")));

    const std::optional<BackendOptions> backend = BackendConfiguration::current();
    if (!m_configuration || m_configuration->clientId.isEmpty() || !backend) {
        deliver(std::nullopt,
            signInError(SignInError::notConfigured,
                OAuthSignInClient::tr("Google sign-in is not configured.")));
        return;
    }
    AuthorizationRequest request { m_configuration->clientId, backend->oauthClientSecret,
        backend->oauthAuthorizationEndpoint, backend->oauthTokenEndpoint, m_redirectTimeout };
    if (m_tokenLimits)
        request.tokenLimits = *m_tokenLimits;
    AuthorizationFlow* flow = new AuthorizationFlow(std::move(request), this);
    // The flow is stored and connected before start(), so that an end reached within start() is
    // delivered as well.
    m_pending = flow;
    connect(flow, &AuthorizationFlow::finished, this,
        [flow, deliver](std::optional<SignInResult> result, std::optional<IdentityError> error) {
            deliver(std::move(result), std::move(error));
            // The flow is still emitting its signal here, so it must not be deleted directly.
            flow->deleteLater();
        });
    flow->start();
}

bool OAuthSignInClient::handle(const QUrl& url)
{
    const QString scheme = ApplicationProperties::bundled().urlScheme;
    AuthorizationFlow* flow = m_pending.data();
    // An empty configured scheme is ruled out first, as it would equal that of a URL without one.
    if (!flow || flow->hasEnded() || scheme.isEmpty()
        || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return false;
    QVariantMap redirect;
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // A repeated key keeps its last value: "code=a&code=b" gives "b".
    for (const auto& [key, value] : items)
        redirect.insert(key, value);
    flow->offer(redirect);
    return true;
}
