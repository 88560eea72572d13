// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notifier/UpdateNotifier.h"

#include <QHash>
#include <QObject>
#include <QUrl>

class NotificationsProxy;

// Update notices as freedesktop desktop notifications with a "Download" action.
class DesktopNotifier final : public QObject, public UpdateNotifier {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifier)

public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Whether a notification server is on the session bus.
    static bool isAvailable();

    void announce(const QString& version, const QUrl& downloadPage) override;
    // A notice without actions; nothing happens without a notification server.
    static void show(const QString& summary, const QString& body);

private:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

    NotificationsProxy* m_server;
    QHash<uint, QUrl> m_pages; // open notifications and where their action leads
};
