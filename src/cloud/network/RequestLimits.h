// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>

// The bounds every HTTP request of this program runs under, so that no
// server can keep a request pending or fill memory.
struct RequestLimits {
    // Longest silence while the request is under way.
    std::chrono::milliseconds idleTimeout { 30000 };
    // Longest the whole request may take, however steadily bytes arrive.
    std::chrono::milliseconds deadline { 60000 };
    // Largest response body accepted, declared or received.
    qint64 maximumResponseSize = 32 * 1024 * 1024;
};
