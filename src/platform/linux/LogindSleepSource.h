// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

class DBusNameOwner;
class NotificationCenter;
class QDBusMessage;

// Posts the workspace will-sleep and did-wake notifications for logind's
// PrepareForSleep signal on the system bus. Without a bus or logind it posts
// nothing.
class LogindSleepSource final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindSleepSource)

public:
    LogindSleepSource(
        const QDBusConnection& systemBus, NotificationCenter* center, QObject* parent = nullptr);
    ~LogindSleepSource() override;

private Q_SLOTS:
    void prepareForSleep(bool start, const QDBusMessage& message);

private:
    NotificationCenter* m_center;
    DBusNameOwner* m_logind;
};
