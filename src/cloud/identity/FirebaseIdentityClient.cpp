// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/FirebaseIdentityClient.h"

#include "base/Console.h"
#include "cloud/SessionEndNotice.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/AccessTokenProvider.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/network/BoundedNetworkAccessManager.h"
#include "cloud/signin/GrantRevocation.h"
#include "cloud/signin/SignInNotice.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Keeps the signed-in Firebase session: it signs in, restores the session from the keychain at
// start, renews ID tokens and signs out. Network and keychain work runs in detached coroutines
// that hold the client by QPointer and check it after waiting. m_generation rises whenever a
// session starts or ends, so a result that arrives late can be recognised as belonging to an
// earlier session and dropped. Renewals are shared: refreshNow() runs one at a time, and later
// callers wait for refreshEnded.
class ClientTokenProvider final : public AccessTokenProvider {
public:
    explicit ClientTokenProvider(FirebaseIdentityClient* client)
        : m_client(client)
    {
    }
    QCoro::Task<std::optional<QString>> idToken() override
    {
        // The provider is handed out as a shared pointer and may outlive the client; it then
        // answers as if nobody were signed in.
        if (!m_client)
            co_return std::nullopt;
        co_return co_await m_client->idToken();
    }
    QCoro::Task<std::optional<QString>> refreshedIdToken(QString rejected) override
    {
        if (!m_client)
            co_return std::nullopt;
        co_return co_await m_client->refreshedIdToken(std::move(rejected));
    }

private:
    QPointer<FirebaseIdentityClient> m_client;
};

std::optional<AuthUser> userOf(const std::optional<FirebaseSession>& session)
{
    if (!session)
        return std::nullopt;
    return session->user;
}

// The ID token and its expiry are not kept, so a restored session has to be refreshed before it
// can give a token.
SessionKeychain::Stored stored(const FirebaseSession& session)
{
    return { session.user, session.refreshToken, session.grantToken };
}

} // namespace

// The coroutines run detached; each checks the client after every wait.
struct IdentityClientFlows {
    static QCoro::Task<void> signIn(QPointer<FirebaseIdentityClient> client,
        IdentityClient::GoogleCredential credential, QPointer<QObject> context,
        IdentityClient::SignInCompletion completion)
    {
        std::optional<FirebaseSession> session;
        std::optional<IdentityError> error;
        // Copied first because the credential is moved into the call below; the token is put into
        // the session afterwards for signOut() to revoke.
        const QString grantToken = credential.grantToken;
        try {
            session = co_await client->m_toolkit.signInWithIdp(std::move(credential));
            session->grantToken = grantToken;
        } catch (const IdentityFailure& failure) {
            error = failure.error;
        }
        if (!client)
            co_return;
        if (session)
            client->startSession(*session);
        // Queued, so the listeners' report comes first, as with every client.
        QMetaObject::invokeMethod(
            client,
            [context, completion, error, user = userOf(session)] {
                // The completion is dropped if its context has gone by the time the queued call
                // runs.
                if (context)
                    completion(user, error);
            },
            Qt::QueuedConnection);
    }

    static QCoro::Task<void> restore(QPointer<FirebaseIdentityClient> client)
    {
        const SessionKeychain::Loaded loaded = co_await client->m_keychain.load();
        FirebaseIdentityClient* self = client.data();
        if (!self)
            co_return;
        // Reporting a problem does not end the restore: restoreFinished is still emitted below.
        if (loaded.error)
            self->reportKeychainProblem(*loaded.error);
        // A sign-in during the read wins over the kept session.
        if (!loaded.session || self->m_session) {
            Q_EMIT self->restoreFinished();
            co_return;
        }
        // Taken before the network wait, so restored() can tell whether a sign-in or sign-out
        // happened during it.
        const quint64 generation = self->m_generation;
        // The ID token starts empty and the expiry is now. If the refresh throws, the session
        // stays like this, and idToken() will try again on first use.
        FirebaseSession session { loaded.session->user, {}, loaded.session->refreshToken,
            QDateTime::currentDateTimeUtc(), loaded.session->grantToken };
        std::optional<IdentityFailure> failure;
        try {
            session = co_await self->m_toolkit.refresh(session);
        } catch (const IdentityFailure& refused) {
            failure = refused;
        }
        if (FirebaseIdentityClient* after = client.data()) {
            after->restored(generation, session, failure, *loaded.session);
            Q_EMIT after->restoreFinished();
        }
    }

    // The keychain is taken by value, so the save does not depend on the client, which is needed
    // only to report a failure.
    static QCoro::Task<void> keep(QPointer<FirebaseIdentityClient> client, SessionKeychain keychain,
        SessionKeychain::Stored session)
    {
        const std::optional<QString> error = co_await keychain.save(std::move(session));
        if (client && error)
            client->reportKeychainProblem(*error);
    }

    static QCoro::Task<void> forget(
        QPointer<FirebaseIdentityClient> client, SessionKeychain keychain)
    {
        const std::optional<QString> error = co_await keychain.remove();
        if (client && error)
            client->reportKeychainProblem(*error);
    }
};

FirebaseIdentityClient::FirebaseIdentityClient(
    const BackendOptions& options, SessionKeychain keychain, QObject* parent)
    : IdentityClient(parent)
    , m_toolkit(options.apiKey, &BoundedNetworkAccessManager::current())
    , m_keychain(std::move(keychain))
    , m_revocationEndpoint(options.oauthRevocationEndpoint)
{
}

FirebaseIdentityClient::~FirebaseIdentityClient() = default;

FirebaseIdentityClient* FirebaseIdentityClient::ofConfiguredBackend()
{
    // The application owns the client. The QPointer clears itself when the client is destroyed,
    // and a later call then creates a new one.
    static QPointer<FirebaseIdentityClient> client;
    if (!client) {
        const std::optional<BackendOptions> backend = BackendConfiguration::current();
        if (!backend)
            return nullptr;
        client
            = new FirebaseIdentityClient(*backend, SessionKeychain(), QCoreApplication::instance());
    }
    return client;
}

void FirebaseIdentityClient::restoreSession()
{
    IdentityClientFlows::restore(this);
}

void FirebaseIdentityClient::start()
{
    // QCoro tasks start running at the call, so the listener and the token provider are in place
    // before the restore begins.
    SessionEndNotice::follow(*this);
    DocumentStore::current().setAccessTokenProvider(accessTokenProvider());
    restoreSession();
}

void FirebaseIdentityClient::signIn(
    const GoogleCredential& credential, QObject* context, SignInCompletion completion)
{
    IdentityClientFlows::signIn(this, credential, context, std::move(completion));
}

std::optional<IdentityError> FirebaseIdentityClient::signOut()
{
    // The grant is revoked in the background: signing out never waits for it.
    if (m_session && !m_session->grantToken.isEmpty())
        GrantRevocation::revoke(
            &BoundedNetworkAccessManager::current(), m_revocationEndpoint, m_session->grantToken);
    // The grant token has been read above, as endSession() clears the session. With neither a
    // session nor a user, the keychain is left alone.
    if (m_session || currentUser())
        endSession();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> FirebaseIdentityClient::idToken()
{
    if (!m_session)
        co_return std::nullopt;
    // A token counts as due refreshLead before it expires, so that it does not run out on the way
    // to the server. If the lead were five minutes, a token expiring at 12:00 would be renewed
    // from 11:55.
    const QDateTime renewAt = m_session->expiresAt.addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(refreshLead).count());
    if (!m_session->idToken.isEmpty() && QDateTime::currentDateTimeUtc() < renewAt)
        co_return currentIdToken();
    co_return co_await refreshNow();
}

QCoro::Task<std::optional<QString>> FirebaseIdentityClient::refreshedIdToken(QString rejected)
{
    if (!m_session)
        co_return std::nullopt;
    // Several requests may be refused with the same old token. The first one renews it; the others
    // find a different token here and use it without another refresh.
    if (m_session->idToken != rejected && !m_session->idToken.isEmpty())
        co_return currentIdToken(); // renewed meanwhile
    co_return co_await refreshNow();
}

std::optional<QString> FirebaseIdentityClient::currentIdToken() const
{
    // A copy: QCoro's co_return moves from what it is given, and the session
    // must keep its token.
    if (!m_session || m_session->idToken.isEmpty())
        return std::nullopt;
    return m_session->idToken;
}

std::shared_ptr<AccessTokenProvider> FirebaseIdentityClient::accessTokenProvider()
{
    return std::make_shared<ClientTokenProvider>(this);
}

// The callers have checked that there is a session. The answer is whatever token the session holds
// afterwards, or none if it has ended.
QCoro::Task<std::optional<QString>> FirebaseIdentityClient::refreshNow()
{
    const QPointer<FirebaseIdentityClient> self(this);
    // A second refresh is not started while one is running; this caller waits for its end and then
    // takes the shared result.
    if (m_refreshing) {
        co_await qCoro(this, &FirebaseIdentityClient::refreshEnded);
    } else {
        m_refreshing = true;
        const quint64 generation = m_generation;
        // A copy, since m_session may be replaced or cleared during the wait.
        FirebaseSession session = *m_session;
        std::optional<IdentityFailure> failure;
        try {
            session = co_await m_toolkit.refresh(session);
        } catch (const IdentityFailure& refused) {
            failure = refused;
        }
        if (!self)
            co_return std::nullopt;
        // Cleared before refreshEnded is emitted, so that a waiter which resumes and needs a token
        // again can start a new refresh.
        m_refreshing = false;
        // If the generation was 3 at the start and a sign-out has made it 4, both the new token
        // and a rejection are ignored: they concern the old session.
        if (generation == m_generation && m_session) {
            if (!failure) {
                // Compared before m_session is overwritten. The keychain is written only when the
                // refresh token changed, as the ID token is not stored there. A failure other than
                // a rejection leaves the session as it was.
                const bool renewed = session.refreshToken != m_session->refreshToken;
                m_session = session;
                if (renewed)
                    keepSession();
            } else if (failure->rejected()) {
                // Revoked or the account deleted: signed out, local records stay.
                endSession();
                Q_EMIT sessionEndedByService(failure->error.localizedDescription);
            }
        }
        // Emitted after success, failure and stale results alike; otherwise the callers waiting
        // above would not resume.
        Q_EMIT refreshEnded();
    }
    // Checked again because slots run by the signals above, or events during the wait, may have
    // destroyed the client.
    if (!self)
        co_return std::nullopt;
    co_return currentIdToken();
}

void FirebaseIdentityClient::restored(quint64 generation, const FirebaseSession& session,
    const std::optional<IdentityFailure>& failure, const SessionKeychain::Stored& kept)
{
    if (generation != m_generation)
        return; // signed in or out meanwhile: the kept session is stale
    // endSession() is not used, as no session or user has been set yet; only the keychain entry
    // has to go.
    if (failure && failure->rejected()) {
        // Revoked or deleted: forget it; the user still thinks they are signed in.
        IdentityClientFlows::forget(this, m_keychain);
        Q_EMIT sessionEndedByService(failure->error.localizedDescription);
        return;
    }
    // Offline at start still restores the account; the token is fetched
    // again when it is first needed.
    m_session = session;
    // Counts as a new session, so work begun under the earlier generation no longer applies.
    ++m_generation;
    setCurrentUser(session.user);
    // After a failed refresh the tokens are still the kept ones, so there is nothing to write.
    if (!failure && session.refreshToken != kept.refreshToken)
        keepSession();
}

void FirebaseIdentityClient::startSession(const FirebaseSession& session)
{
    m_session = session;
    ++m_generation;
    // Set after the session, so code that reacts to the new user can already ask for a token.
    setCurrentUser(session.user);
    keepSession();
}

void FirebaseIdentityClient::endSession()
{
    // Cleared before the user is, so listeners that ask for a token while being told of the
    // sign-out get none.
    m_session.reset();
    ++m_generation;
    IdentityClientFlows::forget(this, m_keychain);
    setCurrentUser(std::nullopt);
}

void FirebaseIdentityClient::keepSession()
{
    if (m_session)
        IdentityClientFlows::keep(this, m_keychain, stored(*m_session));
}

void FirebaseIdentityClient::reportKeychainProblem(const QString& reason)
{
    // Told once per client. Later saves are still attempted, but their failures are not reported
    // again.
    if (m_keychainProblemReported)
        return;
    m_keychainProblemReported = true;
    Console::tell(
        u"the Secret Service cannot be used (%1); the session lasts for this run only"_s.arg(
            reason));
    SignInNotice::sessionNotKept(reason);
    Q_EMIT keychainUnavailable(reason);
}
