// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/IdentityError.h"

// The errors of the browser sign-in (domain "SignInClient") by code.
namespace SignInError {

enum Code : int {
    cancelled = 1, // the user declined at the consent page
    refused = 3, // the account server refused the sign-in
    tokenRequestFailed = 4, // the token request failed or its answer was unusable
    noBrowser = 5,
    timedOut = 6, // the browser did not come back in time
    noPort = 7,
    superseded = 8, // a new sign-in was started
    notConfigured = 9,
    tokenRequestTimedOut = 10,
    expired = 11, // the authorization code was no longer valid
    unavailable = 12, // the network module is not there
};

inline IdentityError make(Code code, const QString& description)
{
    return IdentityError { QStringLiteral("SignInClient"), code, description };
}

inline bool is(const IdentityError& error, Code code)
{
    return error.domain == QLatin1String("SignInClient") && error.code == code;
}

} // namespace SignInError
