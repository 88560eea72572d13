// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Configures the hosted backend once per process.
class FirebaseBootstrapper final {
public:
    FirebaseBootstrapper() = delete;

    // Whether the backend was configured in this process; never reset.
    static bool isConfigured();
    // The first call configures the default backend app and writes
    // "Firebase initialized in FirebaseBootstrapper" to standard output;
    // later calls do nothing.
    static void configureIfNeeded();
};
