// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/IdentityClient.h"
#include "support/ReplacedDefault.h"

#include <QList>

// An identity client whose account and answers the test sets. It is the
// default instance for as long as it lives.
class FakeIdentityClient final : public IdentityClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeIdentityClient)

public:
    explicit FakeIdentityClient(std::optional<AuthUser> user = std::nullopt);

    // Reports user (or none) to every listener, as a sign-in or sign-out would.
    void report(const std::optional<AuthUser>& user);

    // What the next signIn() answers: the account (also reported to every
    // listener) or, when signInError is set, that error.
    AuthUser signInUser { QStringLiteral("fake-uid"), QStringLiteral("Fake User"),
        QStringLiteral("fake@example.com") };
    std::optional<IdentityError> signInError;
    // What signOut() answers; none signs out.
    std::optional<IdentityError> signOutError;

    QList<GoogleCredential> credentials; // every credential signIn() was given
    int signOutCalls = 0;

    void signIn(
        const GoogleCredential& credential, QObject* context, SignInCompletion completion) override;
    std::optional<IdentityError> signOut() override;

private:
    ReplacedDefault<IdentityClient> m_installed { IdentityClient::processDefault(), *this };
};
