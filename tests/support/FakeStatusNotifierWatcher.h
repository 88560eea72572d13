// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <chrono>

// A StatusNotifierWatcher with one registered host, on its own connection
// to the session bus: it owns org.kde.StatusNotifierWatcher and keeps the
// items that register, as "service/path" strings like a panel host's.
class FakeStatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items SCRIPTABLE true)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered SCRIPTABLE true)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion SCRIPTABLE true)

public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher() override;

    // Whether the name was taken (false: another watcher owns it).
    bool isRunning() const { return m_running; }
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The bus name of the first registered item; empty before one registers.
    QString firstItemService() const;
    // Calls of RegisterStatusNotifierItem, those for an item already kept included.
    int registrationCalls() const { return m_registrationCalls; }
    // Forgets an item as a host does that gives up on it.
    void drop(const QString& item);
    // Like hosts that look at an item before they list it and answer.
    void setRegistrationDelay(std::chrono::milliseconds delay) { m_registrationDelay = delay; }
    // Keeps an item offered by its path as "name@path", as GNOME's extension does.
    void setNameAtPath(bool nameAtPath) { m_nameAtPath = nameAtPath; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& serviceOrPath);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();
    Q_SCRIPTABLE void StatusNotifierHostUnregistered();

private:
    void keep(const QString& item);

    QDBusConnection m_bus;
    bool m_running = false;
    QStringList m_items;
    int m_registrationCalls = 0;
    std::chrono::milliseconds m_registrationDelay { 0 };
    bool m_nameAtPath = false;
};
