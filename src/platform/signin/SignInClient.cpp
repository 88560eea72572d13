#include "platform/signin/SignInClient.h"

namespace {

// No sign-in is ever in flight before the OAuth flow exists, so no redirect
// can be one we are waiting for.
class IdleSignInClient final : public SignInClient {
public:
    bool handle(const QUrl&) override { return false; }
};

SignInClient* swapped = nullptr;

} // namespace

SignInClient& SignInClient::shared()
{
    static IdleSignInClient idle;
    return swapped ? *swapped : idle;
}

void SignInClient::setShared(SignInClient* client)
{
    swapped = client;
}
