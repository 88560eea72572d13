// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Input event nodes (<directory>/event*) as udev announces them coming and
// going, with the seat each belongs to. One watcher for the evdev backend
// and the key count service, so that both pick up keyboards alike.
class UdevInputWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdevInputWatcher)

public:
    struct Node {
        QString path;
        QString seat;
    };

    explicit UdevInputWatcher(QString directory, QObject* parent = nullptr);
    ~UdevInputWatcher() override;

    // Starts listening; false when udev gives no monitor.
    bool start();
    void stop();
    bool isWatching() const { return m_notifier != nullptr; }
    // The nodes udev knows now; start first, so that none plugged in
    // meanwhile is missed.
    std::vector<Node> present();

Q_SIGNALS:
    // Added, or changed (a node that became readable when a rule applied).
    void nodeAdded(const QString& path, const QString& seat);
    void nodeRemoved(const QString& path);

private:
    void read();
    bool isEventNode(const char* node) const;

    const QString m_directory;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
