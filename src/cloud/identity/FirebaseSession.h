// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"
#include "cloud/identity/IdentityError.h"

#include <QDateTime>
#include <QString>

#include <exception>

// A signed-in Firebase Authentication session. The tokens live in memory;
// only the refresh tokens and the account are kept, in the Secret Service.
struct FirebaseSession {
    AuthUser user;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt; // of idToken
    QString grantToken; // the Google grant's refresh token, revoked at sign-out
};

// A failed call to the authentication service. `rejected` tells a refusal of
// the credential or refresh token (revoked, account deleted) from a service
// that could not be reached.
struct IdentityFailure final : std::exception {
    IdentityError error;
    bool rejected = false;

    IdentityFailure(IdentityError e, bool isRejected)
        : error(std::move(e))
        , rejected(isRejected)
    {
    }
    const char* what() const noexcept override { return "identity service failure"; }
};
