// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/FirebaseSession.h"
#include "cloud/identity/IdentityClient.h"
#include "cloud/identity/IdentityToolkit.h"
#include "cloud/identity/SessionKeychain.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

class AccessTokenProvider;
struct BackendOptions;

// The identity client of a configured backend: Google credentials become a
// Firebase Authentication session, whose ID token is kept fresh and handed to
// the document store. The session is kept in the Secret Service and restored
// at start; without a usable Secret Service it lasts for this run only.
class FirebaseIdentityClient final : public IdentityClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirebaseIdentityClient)

public:
    explicit FirebaseIdentityClient(const BackendOptions& options,
        SessionKeychain keychain = SessionKeychain(), QObject* parent = nullptr);
    ~FirebaseIdentityClient() override;

    // The client of the configured backend, made at the first call once the
    // backend is configured and kept with the application; none while it is
    // not. The built-in IdentityClient from then on.
    static FirebaseIdentityClient* ofConfiguredBackend();

    // Reads the kept session; an account still valid is reported to every
    // listener, a revoked one is forgotten. restoreFinished() follows.
    void restoreSession();
    // Tells of sessions the service ends, authorises the default document
    // store's requests and restores the kept session.
    void start() override;

    void signIn(
        const GoogleCredential& credential, QObject* context, SignInCompletion completion) override;
    // Ends the session and forgets the kept one, revoking the Google grant
    // (best effort, without waiting for it); never fails.
    std::optional<IdentityError> signOut() override;

    // The ID token, refreshed when it is about to expire; none while signed out.
    QCoro::Task<std::optional<QString>> idToken();
    // A token other than `rejected`, refreshing once if needed.
    QCoro::Task<std::optional<QString>> refreshedIdToken(QString rejected);
    // This client as the document store's token source (holds it weakly).
    std::shared_ptr<AccessTokenProvider> accessTokenProvider();

    // How long before its expiry the ID token is renewed.
    static constexpr std::chrono::minutes refreshLead { 5 };

Q_SIGNALS:
    void restoreFinished();
    // A kept session could not be stored or read (once per run at most).
    void keychainUnavailable(const QString& reason);
    // The service refused the session (revoked, account disabled or deleted):
    // the client signed out; reason is the service's, for the user.
    void sessionEndedByService(const QString& reason);

private:
    void restored(quint64 generation, const FirebaseSession& session,
        const std::optional<IdentityFailure>& failure, const SessionKeychain::Stored& kept);
    void startSession(const FirebaseSession& session);
    void endSession();
    void keepSession();
    void reportKeychainProblem(const QString& reason);
    QCoro::Task<std::optional<QString>> refreshNow();
    std::optional<QString> currentIdToken() const;

    IdentityToolkit m_toolkit;
    SessionKeychain m_keychain;
    QUrl m_revocationEndpoint;
    std::optional<FirebaseSession> m_session;
    quint64 m_generation = 0; // changes with every session, so late answers are dropped
    bool m_refreshing = false;
    bool m_keychainProblemReported = false;

    friend struct IdentityClientFlows;

Q_SIGNALS:
    void refreshEnded(); // internal: wakes callers waiting for a running refresh
};
