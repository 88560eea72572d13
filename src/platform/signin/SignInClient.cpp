#include "platform/signin/SignInClient.h"

#include "platform/signin/OAuthSignInClient.h"

#include <QCoreApplication>

namespace {

SignInClient* swapped = nullptr;

} // namespace

SignInClient& SignInClient::shared()
{
    if (swapped)
        return *swapped;
    static OAuthSignInClient* real = new OAuthSignInClient(QCoreApplication::instance());
    return *real;
}

void SignInClient::setShared(SignInClient* client)
{
    swapped = client;
}
