// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs an update at once when none ran for an interval, then at most once per
// interval while requests keep coming, each at most an interval after the
// one before; a request is never dropped, the last one always runs. Time is
// the process clock's, so tests can move it; a timer only wakes check().
class UpdateThrottle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateThrottle)

public:
    UpdateThrottle(std::chrono::milliseconds interval, std::function<void()> update,
        QObject* parent = nullptr);

    void request();
    // Runs a pending update now.
    void flush();
    // Runs a pending update once its interval is up; what the timer calls.
    void check();
    bool isPending() const { return m_pending; }

private:
    bool intervalUp(const QDateTime& now) const;
    void run(const QDateTime& now);
    void wakeAt(const QDateTime& now);

    std::chrono::milliseconds m_interval;
    std::function<void()> m_update;
    // A single shot, started when a request has to wait and never moved by
    // the requests that follow.
    QTimer m_timer;
    bool m_pending = false;
    QDateTime m_lastRun;
};
