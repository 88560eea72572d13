// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FirebaseBootstrapper.h"

#include "cloud/SessionEndNotice.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/identity/FirebaseIdentityClient.h"

#include <cstdio>

namespace {

bool configured = false; // read and written on the main thread only

// Before any scene builds its monitors, so every listener registers with the
// real client and every write carries the user's token.
void startIdentityClient()
{
    FirebaseIdentityClient* client = FirebaseIdentityClient::ofConfiguredBackend();
    if (!client)
        return;
    SessionEndNotice::follow(*client);
    DocumentStore::current().setAccessTokenProvider(client->accessTokenProvider());
    client->restoreSession();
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
