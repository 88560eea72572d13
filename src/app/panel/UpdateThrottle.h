// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs an update at once when idle, then at most once per interval while
// requests keep coming; a request made during an interval is never dropped,
// it runs when the interval ends.
class UpdateThrottle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateThrottle)

public:
    UpdateThrottle(std::chrono::milliseconds interval, std::function<void()> update,
        QObject* parent = nullptr);

    void request();
    // Runs a pending update now.
    void flush();

private:
    void intervalEnded();

    std::function<void()> m_update;
    QTimer m_timer;
    bool m_pending = false;
};
