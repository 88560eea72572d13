// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/SignedOutIdentityClient.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// Stands in as an identity client with no service behind it: sign-in reports one fixed error
// through the event loop, and sign-out succeeds at once without touching any state.
SignedOutIdentityClient::SignedOutIdentityClient(QObject* parent)
    : IdentityClient(parent)
{
}

SignedOutIdentityClient& SignedOutIdentityClient::shared()
{
    static SignedOutIdentityClient signedOut;
    return signedOut;
}

void SignedOutIdentityClient::signIn(
    const GoogleCredential&, QObject* context, SignInCompletion completion)
{
    const IdentityError error { u"IdentityClient"_s, 1,
        QCoreApplication::translate("IdentityClient", "The hosted backend is not configured.") };
    // Queued, so the completion runs after signIn() has returned; if context is destroyed first,
    // the call is dropped and the completion does not run.
    QMetaObject::invokeMethod(
        context, [completion, error] { completion(std::nullopt, error); }, Qt::QueuedConnection);
}

std::optional<IdentityError> SignedOutIdentityClient::signOut()
{
    return std::nullopt;
}
