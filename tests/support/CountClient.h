// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QSocketNotifier;

// A subscriber of the key count service on a connection of its own, adding
// up what arrives over its descriptor.
class CountClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountClient)

public:
    explicit CountClient(const QString& address);
    ~CountClient() override;

    // The error name when refused, empty when granted.
    QString subscribe();
    // Whether the service would grant a subscription now.
    bool canSubscribe(QString* reason = nullptr);
    QString uniqueName() const { return m_bus.baseService(); }
    quint64 received() const { return m_received; }
    void disconnect();

private:
    QDBusConnection m_bus;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint64 m_received = 0;
};
