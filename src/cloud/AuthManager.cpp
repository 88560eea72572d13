// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/AuthManager.h"

#include "cloud/DiagnosticLog.h"
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/IdentityClient.h"
#include "cloud/signin/SignInClient.h"
#include "cloud/signin/SignInNotice.h"
#include "platform/application/Application.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Runs the Google sign-in and mirrors the identity session into two notifying properties. An
// interactive sign-in goes in stages: the client ID comes from the backend configuration, the
// sign-in client yields Google tokens, the identity client exchanges them for a user, and that
// user's name is then fetched. The session listener and the exchange both report through the same
// two setters, which ignore unchanged values, so hearing of one session twice emits no second
// signal. Callbacks hold the manager weakly, because it may be gone by the time they run.
std::optional<QString> oauthClientId()
{
    const std::optional<BackendOptions> backend = BackendConfiguration::current();
    if (!backend || backend->oauthClientId.isEmpty())
        return std::nullopt;
    return backend->oauthClientId;
}

} // namespace

AuthManager::AuthManager(QObject* parent)
    : QObject(parent)
    , m_firestoreService(std::make_shared<FirestoreService>())
{
    // Registered for the manager's life; the context drops it with the manager.
    QPointer<AuthManager> self = this;
    IdentityClient::current().addAccountStateListener(
        this, [self](const std::optional<AuthUser>& user) {
            // The flag is set before the user, so a slot on isLoggedInChanged still reads the
            // previous currentUser.
            if (self)
                self->setLoggedIn(user.has_value());
            // Tested again because a slot run by the first setter may have deleted the manager.
            if (self)
                self->setCurrentUser(user);
        });
}

AuthManager::~AuthManager() = default;

void AuthManager::signInWithGoogle()
{
    const std::optional<QString> clientId = oauthClientId();
    if (!clientId) {
        DiagnosticLog::writeLine(u"AuthManager: クライアントIDが見つかりません"_s);
        SignInNotice::notConfigured();
        return;
    }
    SignInClient& client = SignInClient::current();
    client.setConfiguration(SignInConfiguration { *clientId });

    const QList<QObject*> windows = Application::current().windows();
    if (windows.isEmpty()) {
        DiagnosticLog::writeLine(u"AuthManager: ウィンドウが見つかりません"_s);
        return;
    }
    QPointer<AuthManager> self = this;
    client.signIn(windows.first(), this,
        [self](
            const std::optional<SignInResult>& result, const std::optional<IdentityError>& error) {
            if (!self)
                return;
            if (error) {
                DiagnosticLog::writeLine(
                    u"AuthManager: Googleサインインエラー - "_s + error->localizedDescription);
                SignInNotice::failed(*error);
                return;
            }
            // The user and the ID token are both optional, and the exchange cannot start without
            // them. This case is only logged, whereas an error also goes to SignInNotice.
            if (!result || !result->user || !result->user->idToken) {
                DiagnosticLog::writeLine(
                    u"AuthManager: ユーザー情報またはIDトークンが取得できません"_s);
                return;
            }
            // A missing refresh token is passed on as an empty string and does not stop the
            // sign-in.
            self->exchangeGoogleTokens(*result->user->idToken, result->user->accessToken,
                result->user->refreshToken.value_or(QString()));
        });
}

void AuthManager::exchangeGoogleTokens(
    const QString& idToken, const QString& accessToken, const QString& grantToken)
{
    IdentityClient& identity = IdentityClient::current();
    QPointer<AuthManager> self = this;
    // The completion's context is the client, so the line is written even when
    // this manager is released during the exchange.
    identity.signIn(IdentityClient::googleCredential(idToken, accessToken, grantToken), &identity,
        [self](const std::optional<AuthUser>& user, const std::optional<IdentityError>& error) {
            if (error) {
                DiagnosticLog::writeLine(
                    u"AuthManager: Firebaseサインインエラー - "_s + error->localizedDescription);
                SignInNotice::failed(*error);
                return;
            }
            if (!user)
                return;
            if (self)
                self->setLoggedIn(true);
            if (self)
                self->setCurrentUser(user);
            // The name is fetched here and not in the session listener, so a session that only the
            // listener reports starts no fetch from this class.
            if (AuthManager* manager = self.data())
                manager->fetchUserName(user->uid);
            DiagnosticLog::writeLine(
                u"ユーザー名 - "_s + user->displayName.value_or(u"名前なし"_s));
        });
}

void AuthManager::fetchUserName(const QString& uid)
{
    m_firestoreService->fetchUserName(uid);
}

void AuthManager::signOut()
{
    if (const std::optional<IdentityError> error = IdentityClient::current().signOut()) {
        DiagnosticLog::writeLine(
            u"AuthManager: サインアウトエラー - "_s + error->localizedDescription);
        return;
    }
    // Clears the state without waiting for the session listener. If the listener reports the same
    // end of session, the setters find nothing to change.
    setLoggedIn(false);
    setCurrentUser(std::nullopt);
}

void AuthManager::setLoggedIn(bool loggedIn)
{
    if (m_isLoggedIn == loggedIn)
        return;
    // Stored before the signal is emitted, so a slot that reads the property gets the new value.
    m_isLoggedIn = loggedIn;
    Q_EMIT isLoggedInChanged();
}

void AuthManager::setCurrentUser(const std::optional<AuthUser>& user)
{
    if (m_currentUser == user)
        return;
    m_currentUser = user;
    Q_EMIT currentUserChanged();
}
