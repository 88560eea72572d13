// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into programs that carry the network implementations themselves
// (tests, benchmarks): they are installed before main(), as the module's
// entry point installs them in the program.
#include "cloud/NetworkImplementations.h"

namespace {

void installLinkedImplementations()
{
    NetworkImplementations::install();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(installLinkedImplementations)
