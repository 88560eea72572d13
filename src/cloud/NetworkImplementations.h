// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The network implementations of the cloud and platform interfaces: the
// document store's HTTP transport, the configured backend's identity client
// with its keyring session, the browser sign-in, the update feed download and
// the system's network state. The program gets them by loading the network
// module (NetworkModule::load()), programs linked with them call install().
namespace NetworkImplementations {

// Makes them the built-in process defaults. Once per process is enough;
// calling it again changes nothing.
void install();

} // namespace NetworkImplementations

// The module's entry point (NetworkModule::entryPoint): installs them for a
// program of the same build (programBuild is its build token) and returns
// true, or leaves the process as it is.
extern "C" Q_DECL_EXPORT bool tallyra_install_network_implementations(const char* programBuild);
