// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QDateTime>

// The current time. Everything that asks "what time is it" goes through the
// process-wide clock, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // The process-wide clock; the system clock unless a test set another.
    static Clock& current() { return processDefault().instance(); }
    static ProcessDefault<Clock>& processDefault();

    // Now, in UTC, to the millisecond.
    virtual QDateTime now() const = 0;
};
