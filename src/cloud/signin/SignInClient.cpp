// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/SignInClient.h"

#include "cloud/signin/OAuthSignInClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

SignInClient& browserClient()
{
    // Made again if an application object that owned it has gone.
    static QPointer<OAuthSignInClient> client;
    if (!client)
        client = new OAuthSignInClient(QCoreApplication::instance());
    return *client;
}

} // namespace

ProcessDefault<SignInClient>& SignInClient::processDefault()
{
    static ProcessDefault<SignInClient> slot(&browserClient);
    return slot;
}
