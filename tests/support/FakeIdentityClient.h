#pragma once

#include "platform/identity/IdentityClient.h"

// An identity client whose account the test sets. It is the default
// instance for as long as it lives.
class FakeIdentityClient final : public IdentityClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeIdentityClient)

public:
    explicit FakeIdentityClient(std::optional<AuthUser> user = std::nullopt);
    ~FakeIdentityClient() override;

    // Reports user (or none) to every listener, as a sign-in or sign-out would.
    void report(const std::optional<AuthUser>& user);
};
