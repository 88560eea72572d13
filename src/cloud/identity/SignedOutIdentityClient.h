// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/IdentityClient.h"

// The client used while no hosted authentication service is configured:
// nobody is ever signed in, so listeners hear "none" once and nothing more.
class SignedOutIdentityClient final : public IdentityClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignedOutIdentityClient)

public:
    explicit SignedOutIdentityClient(QObject* parent = nullptr);

    // The one the process falls back to; lives as long as the process.
    static SignedOutIdentityClient& shared();

    // Fails: there is no service to sign in to.
    void signIn(
        const GoogleCredential& credential, QObject* context, SignInCompletion completion) override;
    // Succeeds: nobody is signed in.
    std::optional<IdentityError> signOut() override;
};
