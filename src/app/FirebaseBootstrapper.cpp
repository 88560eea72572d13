#include "app/FirebaseBootstrapper.h"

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
    configured = true;
    std::fputs("Firebase initialized in FirebaseBootstrapper\n", stdout);
    std::fflush(stdout);
}
