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

// A failed call to the authentication service: a refusal of the credential
// or refresh token (revoked, account deleted), or a service that could not
// be reached or answered nothing usable.
struct IdentityFailure final : std::exception {
    enum class Kind { rejected, unreachable };

    IdentityError error;
    Kind kind;

    IdentityFailure(IdentityError e, Kind k)
        : error(std::move(e))
        , kind(k)
    {
    }
    bool rejected() const { return kind == Kind::rejected; }
    const char* what() const noexcept override { return "identity service failure"; }
};
