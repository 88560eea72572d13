// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/network/NetworkReachability.h"

#include <QStringList>

// Reachability from QNetworkInformation, through the first of its backends
// that loads: the GLib network monitor, then NetworkManager (and Windows'
// Network List Manager, for a build there). Online unless the backend says
// the network is disconnected or reaches only this machine's links.
class NetworkInformationReachability final : public NetworkReachability {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkInformationReachability)

public:
    static QStringList defaultBackends();

    explicit NetworkInformationReachability(
        const QStringList& backends = defaultBackends(), QObject* parent = nullptr);
    ~NetworkInformationReachability() override;

    bool isOnline() const override { return m_online; }
    // The backend in use; empty when none loaded.
    QString backendName() const { return m_backend; }

private:
    void follow();

    QString m_backend;
    bool m_online = true;
};
