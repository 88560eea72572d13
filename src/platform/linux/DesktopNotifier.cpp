// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DesktopNotifier.h"

#include "NotificationsProxy.h"
#include "base/ApplicationProperties.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace {

const auto service = u"org.freedesktop.Notifications"_s;
const auto path = u"/org/freedesktop/Notifications"_s;

// One proxy for the process: making one asks the bus for the name's owner and
// waits for the answer, so it is made once. Calls go to the name, so a server
// that restarted gets them; QtDBus follows the name's owner for the signals.
// It lives as long as the process, as the bus connection does.
NotificationsProxy& server()
{
    static auto* const proxy = new NotificationsProxy(service, path, QDBusConnection::sessionBus());
    return *proxy;
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent)
    , m_server(&server())
{
    // Naming the service makes the bus deliver only signals its owner sent.
    connect(m_server, &NotificationsProxy::ActionInvoked, this, &DesktopNotifier::onActionInvoked);
    connect(m_server, &NotificationsProxy::NotificationClosed, this, &DesktopNotifier::onClosed);
}

bool DesktopNotifier::isAvailable()
{
    // The proxy knows the name's owner as the bus announces it: no call.
    return server().isValid();
}

void DesktopNotifier::announce(const QString& version, const QUrl& downloadPage)
{
    const auto& properties = ApplicationProperties::bundled();
    auto* watcher = new QDBusPendingCallWatcher(
        m_server->Notify(properties.name, 0u, u"tallyra"_s,
            u"%1 %2 is available"_s.arg(properties.name, version),
            u"You are running %1. Choose Download to get the new version."_s.arg(
                properties.version),
            QStringList { u"default"_s, u"Download"_s, u"download"_s, u"Download"_s },
            QVariantMap(), -1),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, downloadPage](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isValid())
                m_pages.insert(reply.value(), downloadPage);
            w->deleteLater();
        });
}

void DesktopNotifier::show(const QString& summary, const QString& body)
{
    // Nobody waits for the answer: the call is sent and its reply dropped.
    server().Notify(ApplicationProperties::bundled().name, 0u, u"tallyra"_s, summary, body,
        QStringList(), QVariantMap(), -1);
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    const QUrl page = m_pages.take(id);
    if (!page.isEmpty() && (action == "default"_L1 || action == "download"_L1))
        QDesktopServices::openUrl(page);
}

void DesktopNotifier::onClosed(uint id, uint)
{
    m_pages.remove(id);
}
