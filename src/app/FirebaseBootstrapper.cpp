// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FirebaseBootstrapper.h"

#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/IdentityClient.h"

#include <cstdio>

namespace {

bool configured = false; // read and written on the main thread only

// Before any scene builds its monitors, so every listener registers with the
// real client and every write carries the user's token. Only a configured
// backend loads the network module.
void startIdentityClient()
{
    if (BackendConfiguration::current())
        IdentityClient::current().start();
}

} // namespace

bool FirebaseBootstrapper::isConfigured()
{
    return configured;
}

void FirebaseBootstrapper::configureIfNeeded()
{
    if (configured)
        return;
    // Without a backend.json the backend stays off; counting works all the same.
    BackendConfiguration::configure();
    startIdentityClient();
    configured = true;
    std::fputs("Firebase initialized in FirebaseBootstrapper\n", stdout);
    std::fflush(stdout);
}
