#include "platform/signin/SignInClient.h"

#include "platform/signin/OAuthSignInClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

SignInClient* swapped = nullptr;

} // namespace

SignInClient& SignInClient::shared()
{
    if (swapped)
        return *swapped;
    // Made again if an application object that owned it has gone.
    static QPointer<OAuthSignInClient> real;
    if (!real)
        real = new OAuthSignInClient(QCoreApplication::instance());
    return *real;
}

void SignInClient::setShared(SignInClient* client)
{
    swapped = client;
}
