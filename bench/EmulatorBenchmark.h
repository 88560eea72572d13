// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>

// The main of a benchmark against the test servers of tests/fixtures: each
// server named in the environment is used as it is, each other one is
// started with emulator.sh for the run and stopped at its end.
namespace EmulatorBenchmark {

enum class Server { firestore, auth, oauth };

// Runs the registered benchmarks; call it with the application made.
int run(int argc, char** argv, std::initializer_list<Server> servers);

} // namespace EmulatorBenchmark
