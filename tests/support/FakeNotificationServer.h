// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Just enough of a freedesktop notification server on the session bus, on a
// connection of its own: keeps what it was asked to show.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_DISABLE_COPY_MOVE(FakeNotificationServer)

public:
    struct Notice {
        QString summary;
        QString body;
        QStringList actions;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    QList<Notice> notices;
    QDBusConnection bus;

    // Sends ActionInvoked for notification id from the connection from.
    void invoke(uint id, const QString& action, QDBusConnection from);

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& icon,
        const QString& summary, const QString& body, const QStringList& actions,
        const QVariantMap& hints, int timeout);
};
