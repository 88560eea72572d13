// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeLogind.h"
#include "support/KeyCountBus.h"

#include <QTemporaryDir>
#include <QThread>

// The key count service as an installed system has it, on a system bus of
// the test's own, with keyboards as streams under streams.path() and logind
// saying that root (session "1") is in front of seat0; session "2" is
// another user's. logind answers from a thread of its own, as it would from
// its own process, while the code under test waits for the service.
struct KeyCountSystem {
    explicit KeyCountSystem(bool installed = true);
    ~KeyCountSystem();
    Q_DISABLE_COPY_MOVE(KeyCountSystem)

    // The pid of whoever owns the service name now, 0 for none.
    uint servicePid();

    QTemporaryDir streams;
    KeyCountBus bus;
    FakeLogind logind;
    QThread logindThread;
};
