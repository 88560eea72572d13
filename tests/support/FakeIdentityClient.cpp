// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeIdentityClient.h"

// Signing in and out change the current user through the base class, unless the test has set an
// error, which leaves the user as it was.
FakeIdentityClient::FakeIdentityClient(std::optional<AuthUser> user)
{
    if (user)
        setCurrentUser(user);
}

void FakeIdentityClient::report(const std::optional<AuthUser>& user)
{
    setCurrentUser(user);
}

void FakeIdentityClient::signIn(
    const GoogleCredential& credential, QObject* context, SignInCompletion completion)
{
    credentials << credential;
    const std::optional<IdentityError> error = signInError;
    const AuthUser user = signInUser;
    if (!error)
        setCurrentUser(user);
    // The answer was copied above and is queued, so the completion never runs inside signIn() and
    // later changes to the settings do not alter it.
    QMetaObject::invokeMethod(
        context,
        [completion, error, user] {
            if (error)
                completion(std::nullopt, error);
            else
                completion(user, std::nullopt);
        },
        Qt::QueuedConnection);
}

std::optional<IdentityError> FakeIdentityClient::signOut()
{
    ++signOutCalls;
    if (signOutError)
        return signOutError;
    setCurrentUser(std::nullopt);
    return std::nullopt;
}
