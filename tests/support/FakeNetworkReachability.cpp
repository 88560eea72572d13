// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeNetworkReachability.h"

// Takes its first state silently; afterwards only a real change emits the signal.
FakeNetworkReachability::FakeNetworkReachability(bool online)
    : m_online(online)
{
}

void FakeNetworkReachability::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}
