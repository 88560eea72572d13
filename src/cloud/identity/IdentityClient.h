// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ConnectionTokens.h"
#include "base/ProcessDefault.h"
#include "cloud/identity/AuthUser.h"
#include "cloud/identity/IdentityError.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// The client of the hosted authentication service: who is signed in, and
// listeners told on the main thread whenever that changes. Concrete clients
// add their own ways of signing in and out and report the outcome through
// setCurrentUser().
class IdentityClient : public QObject {
    Q_OBJECT

public:
    using AccountStateListener = std::function<void(const std::optional<AuthUser>&)>;
    using ListenerHandle = ConnectionTokens::Token;

    // A Google account's tokens, as a credential for the Google provider.
    struct GoogleCredential {
        QString idToken;
        QString accessToken;
        // The grant's refresh token, revoked at sign-out; empty when none came.
        QString grantToken;
    };
    // Called on the main thread with the signed-in account or an error.
    using SignInCompletion
        = std::function<void(std::optional<AuthUser> user, std::optional<IdentityError> error)>;

    ~IdentityClient() override;

    // The process-wide client: the configured backend's client from the
    // moment the backend is configured (the network module's
    // FirebaseIdentityClient::ofConfiguredBackend()), else, and when the
    // module is not there, one that stays signed out. Tests put in their own
    // with a ReplacedDefault over processDefault().
    static IdentityClient& current() { return processDefault().instance(); }
    static ProcessDefault<IdentityClient>& processDefault();

    // The account signed in now, or none.
    std::optional<AuthUser> currentUser() const;

    // Calls listener in context's thread (the main thread for every caller
    // here): once soon after this call returns, never inside it, with the
    // current account or none, then again on every report of the account.
    // Reports arrive in the order they were made, each with the account as it
    // was when reported. The listener is dropped with context; the handle may
    // be kept to remove it earlier.
    ListenerHandle addAccountStateListener(QObject* context, AccountStateListener listener);
    void removeAccountStateListener(ListenerHandle handle);

    static GoogleCredential googleCredential(
        const QString& idToken, const QString& accessToken, const QString& grantToken = {});

    // Exchanges the credential for a session. The completion runs later on
    // the main thread, never inside this call, and is dropped with context;
    // on success every listener hears the account as well.
    virtual void signIn(
        const GoogleCredential& credential, QObject* context, SignInCompletion completion)
        = 0;
    // Ends the session; on success every listener hears none. Returns the
    // error when the session could not be ended.
    virtual std::optional<IdentityError> signOut() = 0;

    // Called once at program start: a hosted service's client restores the
    // kept session and authorises the default document store's requests.
    // Does nothing by default.
    virtual void start();

protected:
    explicit IdentityClient(QObject* parent = nullptr);

    // Records the account and reports it to every listener, also when it is
    // the same account as before.
    void setCurrentUser(const std::optional<AuthUser>& user);

Q_SIGNALS:
    // Every report of the account; listeners are queued connections to it.
    void accountReported(const std::optional<AuthUser>& user);

private:
    bool isListening(ListenerHandle handle) const;

    std::optional<AuthUser> m_currentUser;
    ConnectionTokens m_listeners;
};
