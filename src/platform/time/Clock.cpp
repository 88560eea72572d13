/*
 * Keeps one replaceable process-wide clock, by default the system time in UTC.
 */
#include "platform/time/Clock.h"

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

SystemClock systemClock;
Clock* currentClock = &systemClock;

} // namespace

Clock& Clock::current()
{
    return *currentClock;
}

void Clock::setCurrent(Clock* clock)
{
    // Not owned: the clock must outlive its use here. Null restores the system clock.
    currentClock = clock ? clock : &systemClock;
}
