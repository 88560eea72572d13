// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/network/NetworkReachability.h"
#include "support/ReplacedDefault.h"

// Reachability the test turns on and off; the process-wide one while it lives.
class FakeNetworkReachability final : public NetworkReachability {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeNetworkReachability)

public:
    explicit FakeNetworkReachability(bool online = true);

    bool isOnline() const override { return m_online; }
    void setOnline(bool online);

private:
    bool m_online;
    ReplacedDefault<NetworkReachability> m_installed { NetworkReachability::processDefault(),
        *this };
};
