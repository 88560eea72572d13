// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeClock.h"

// Keeps the start moment in UTC, whichever zone it came in.
FakeClock::FakeClock(const QDateTime& start)
    : m_now(start.toUTC())
{
}
