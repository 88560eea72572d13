// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

class DBusNameOwner;
class NotificationCenter;

// Posts the workspace will-sleep and did-wake notifications for logind's
// PrepareForSleep signal on the system bus, heard from whoever owns logind's
// name now. Without a bus or logind it posts nothing.
class LogindSleepSource final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindSleepSource)

public:
    LogindSleepSource(
        const QDBusConnection& systemBus, NotificationCenter* center, QObject* parent = nullptr);
    ~LogindSleepSource() override;

private:
    void prepareForSleep(bool start);

    NotificationCenter* m_center;
    DBusNameOwner* m_logind;
};
