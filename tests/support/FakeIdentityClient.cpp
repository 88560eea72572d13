#include "support/FakeIdentityClient.h"

FakeIdentityClient::FakeIdentityClient(std::optional<AuthUser> user)
{
    if (user)
        setCurrentUser(user);
    setDefaultInstance(this);
}

FakeIdentityClient::~FakeIdentityClient()
{
    setDefaultInstance(nullptr);
}

void FakeIdentityClient::report(const std::optional<AuthUser>& user)
{
    setCurrentUser(user);
}
