#include "support/FakeClock.h"

FakeClock::FakeClock(const QDateTime& start)
    : m_now(start.toUTC())
{
    Clock::setCurrent(this);
}

FakeClock::~FakeClock()
{
    Clock::setCurrent(nullptr);
}
