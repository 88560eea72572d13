// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the panel application: hands the arguments to an already running
// instance and returns, or becomes the instance and runs the event loop.
// Returns the process's exit status.
int runApplication(int argc, char* argv[]);
