// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/NetworkInformationReachability.h"

#include <QNetworkInformation>

using namespace Qt::StringLiterals;

namespace {

// Tells whether the network reaches beyond local links, as QNetworkInformation reports it. The
// constructor tries backends in order until one loads, then follow() takes the current state and
// subscribes to changes. An unknown state counts as online, so only a definite report turns the
// answer to offline.
bool reachesOut(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return true;
}

} // namespace

QStringList NetworkInformationReachability::defaultBackends()
{
    return { u"networklistmanager"_s, u"glib"_s, u"networkmanager"_s };
}

NetworkInformationReachability::NetworkInformationReachability(
    const QStringList& backends, QObject* parent)
    : NetworkReachability(parent)
{
    for (const QString& name : backends) {
        if (QNetworkInformation::loadBackendByName(name)) {
            m_backend = name;
            break;
        }
    }
    follow();
}

NetworkInformationReachability::~NetworkInformationReachability() = default;

void NetworkInformationReachability::follow()
{
    QNetworkInformation* information = QNetworkInformation::instance();
    // Returning here leaves m_online at its default of true, and no change is ever signalled.
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    // QNetworkInformation is shared by the whole process, so a backend loaded earlier elsewhere
    // may be the one in use; its name replaces the one noted by the constructor.
    m_backend = information->backendName();
    m_online = reachesOut(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) {
            const bool online = reachesOut(reachability);
            // Several states map to one answer: going from Site to Online is true both times and
            // emits nothing.
            if (online == m_online)
                return;
            m_online = online;
            Q_EMIT onlineChanged(online);
        });
}
