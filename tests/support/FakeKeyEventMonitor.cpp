// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeKeyEventMonitor.h"

#include <algorithm>

// Counts starts, stops and access checks, and answers them as the test has set.
bool FakeKeyEventMonitor::startDelivering()
{
    ++m_installCalls;
    return !m_refusing;
}

void FakeKeyEventMonitor::stopDelivering()
{
    ++m_removeCalls;
}

void FakeKeyEventMonitor::press(int times)
{
    // Clamped first, since a negative number would become a huge unsigned one.
    deliver(quint64(std::max(times, 0)));
}

bool FakeKeyEventMonitor::canSeeKeyDowns() const
{
    ++m_accessChecks;
    return m_seesKeyDowns;
}
