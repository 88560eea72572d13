// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class Keyboards;
class QDBusServiceWatcher;
class SeatSessions;
class StepResult;

// The bus object: hands out counting descriptors to the user in front of a
// seat and delivers the key-downs of that seat's keyboards into them, as
// sums at most every BatchInterval. Never anything that says which key.
class KeyCountService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyCountService)
    Q_CLASSINFO("D-Bus Interface", "app.tallyra.KeyCount1")

public:
    // Deliveries go out on ticks this far apart, so that a single key-down's
    // moment is known outside only to within a tick.
    static constexpr std::chrono::milliseconds BatchInterval { 100 };
    static constexpr int MaxSubscribers = 64;
    static constexpr int MaxSubscribersPerUser = 8;

    KeyCountService(QDBusConnection bus, Keyboards* keyboards, SeatSessions* seats,
        std::chrono::milliseconds idleExit, QObject* parent = nullptr);
    ~KeyCountService() override;

    // Starts the wait for subscribers, after which idle() says none came.
    // Once start-up is done: a slow logind must not use up the wait of the
    // caller that started the service.
    void awaitSubscribers();
    // Writes what is still pending; for a clean exit.
    void flush();

public Q_SLOTS:
    // An eventfd: each read returns the key-downs since the last read.
    QDBusUnixFileDescriptor Subscribe();
    // Whether Subscribe would be granted now, and why not.
    bool CanSubscribe(QString& reason);

Q_SIGNALS:
    void idle();

private:
    struct Subscriber {
        QString name;
        uint uid = 0;
        int fd = -1;
        quint64 pending = 0;
    };

    // Failed with the reason the caller hears when uid may not subscribe.
    StepResult admission(uint uid) const;
    void count(const QString& seat, quint64 keyDowns);
    void startBatch();
    void forget(const QString& name);
    void updateIdleTimer();

    QDBusConnection m_bus;
    Keyboards* m_keyboards;
    SeatSessions* m_seats;
    QDBusServiceWatcher* m_watcher;
    std::vector<Subscriber> m_subscribers;
    QTimer m_batch;
    QTimer m_idleExit;
};
