// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

// The module that holds the network implementations (HTTP, OAuth, the
// keyring, the system's network state), loaded only when first needed, so a
// signed-out run without a backend never maps their libraries. Loading puts
// in, as the process defaults, the built-ins the module makes; a program
// linked with them (the tests) installs them directly instead.
namespace NetworkModule {

// The module's file name, looked for in fixed places only: the program's own
// directory in the build tree, and the installed library directory.
inline constexpr char fileName[] = "tallyra-network.so";
// The function of the module that installs its implementations.
inline constexpr char entryPoint[] = "tallyra_install_network_implementations";

// Whether the implementations are installed, loading the module at the
// first call that needs it. A failure is told to the user once and not
// retried; the caller goes on without the network.
bool load();
// Called by the install function once the built-ins are in place.
void markInstalled();

// The instance the module installed as slot's built-in, loading the module
// if needed; none when it is not there. `self` is the built-in the caller
// stands in for, so a module that installed none is never asked again.
template <typename T> T* installedBuiltIn(ProcessDefault<T>& slot, T& (*self)())
{
    if (!load() || slot.makesBuiltInWith(self))
        return nullptr;
    return &slot.builtIn();
}

} // namespace NetworkModule
