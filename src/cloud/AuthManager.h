// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"

#include <QObject>

#include <memory>
#include <optional>

class FirestoreService;

/// The application's sign-in state: signs in with a Google account, whose
/// tokens become a session of the identity client, and signs out. Every
/// manager follows the one identity-client session through its listener, so
/// all of them show the same state. Outcomes are logged on standard output.
class AuthManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthManager)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(std::optional<AuthUser> currentUser READ currentUser NOTIFY currentUserChanged)

public:
    /// Signed out at first; the listener reports the session soon after.
    explicit AuthManager(QObject* parent = nullptr);
    ~AuthManager() override;

    bool isLoggedIn() const { return m_isLoggedIn; }
    std::optional<AuthUser> currentUser() const { return m_currentUser; }
    /// The manager's own service, used to fetch the user's name after an
    /// interactive sign-in.
    std::shared_ptr<FirestoreService> firestoreService() const { return m_firestoreService; }

public Q_SLOTS:
    /// Presents the Google sign-in on the application's first window; the
    /// outcome arrives through the properties and the log.
    void signInWithGoogle();
    /// Ends the session; a failure is only logged and changes nothing.
    void signOut();

Q_SIGNALS:
    void isLoggedInChanged();
    void currentUserChanged();

private:
    void setLoggedIn(bool loggedIn);
    void setCurrentUser(const std::optional<AuthUser>& user);
    void exchangeGoogleTokens(
        const QString& idToken, const QString& accessToken, const QString& grantToken);
    void fetchUserName(const QString& uid);

    bool m_isLoggedIn = false;
    std::optional<AuthUser> m_currentUser;
    std::shared_ptr<FirestoreService> m_firestoreService;
};
