// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "cloud/identity/IdentityError.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUrl;

// What the next sign-in uses: the OAuth client of the hosted backend.
struct SignInConfiguration {
    QString clientId;
};

// The Google account's tokens after a successful sign-in.
struct SignInUser {
    std::optional<QString> idToken;
    QString accessToken;
    // The grant's refresh token, revoked at sign-out; none when not given.
    std::optional<QString> refreshToken = std::nullopt;
};

struct SignInResult {
    std::optional<SignInUser> user;
};

// The Google-account sign-in client: configured with the OAuth client id,
// it presents the account sign-in for a window; redirect URLs handed to the
// application go through handle().
class SignInClient {
public:
    // Called on the main thread with a result or an error (cancelling is one).
    using Completion = std::function<void(
        std::optional<SignInResult> result, std::optional<IdentityError> error)>;

    virtual ~SignInClient() = default;

    // The process-wide client. Tests put in their own with a ReplacedDefault
    // over processDefault().
    static SignInClient& current() { return processDefault().instance(); }
    static ProcessDefault<SignInClient>& processDefault();

    // Used by the next sign-in.
    virtual void setConfiguration(const SignInConfiguration& configuration) = 0;
    virtual std::optional<SignInConfiguration> configuration() const = 0;

    // Presents the sign-in for presentingWindow. The completion runs later
    // on the main thread, never inside this call, and is dropped with context.
    virtual void signIn(QObject* presentingWindow, QObject* context, Completion completion) = 0;

    // Offers url to the client; returns whether it was a redirect the client
    // was waiting for.
    virtual bool handle(const QUrl& url) = 0;
};
