// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeKeyEventMonitor.h"

#include <algorithm>

std::optional<KeyEventMonitor::Token> FakeKeyEventMonitor::install(Handler handler)
{
    ++m_installCalls;
    if (m_refusing)
        return std::nullopt;
    return m_handlers.add(std::move(handler));
}

void FakeKeyEventMonitor::remove(Token token)
{
    ++m_removeCalls;
    m_handlers.remove(token);
}

void FakeKeyEventMonitor::press(int times)
{
    m_handlers.dispatch(quint64(std::max(times, 0)));
}

bool FakeKeyEventMonitor::canSeeKeyDowns() const
{
    ++m_accessChecks;
    return m_seesKeyDowns;
}
