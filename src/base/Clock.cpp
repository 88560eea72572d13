// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"

namespace {

// Supplies the system's UTC time through one function-local static, which the process-wide slot is
// given as its default.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace

ProcessDefault<Clock>& Clock::processDefault()
{
    static ProcessDefault<Clock> slot(&systemClock);
    return slot;
}
