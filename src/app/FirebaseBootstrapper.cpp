#include "app/FirebaseBootstrapper.h"

#include "platform/backend/BackendConfiguration.h"

#include <cstdio>

namespace {
bool configured = false; // read and written on the main thread only
}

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
    configured = true;
    std::fputs("Firebase initialized in FirebaseBootstrapper\n", stdout);
    std::fflush(stdout);
}
