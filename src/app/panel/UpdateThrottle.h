// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs an update at once when none ran for an interval, then at most once per
// interval while requests keep coming, each at most an interval after the
// first request it answers; a request is never dropped, the last one always
// runs. A request that finds the interval up runs the update itself, so while
// requests come faster than the interval the timer never has to wake; it
// wakes only for the last one. Time is the process clock's, so tests can move
// it; a timer only wakes check().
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
    // When the timer is to call check(); invalid while it is not set.
    QDateTime checkAt() const { return m_timer.isActive() ? m_checkAt : QDateTime(); }

private:
    bool intervalUp(const QDateTime& now) const;
    void run(const QDateTime& now);
    void wakeAt(const QDateTime& now, const QDateTime& at);

    std::chrono::milliseconds m_interval;
    std::function<void()> m_update;
    // A single shot, started when a request has to wait and never moved by
    // the requests that follow.
    QTimer m_timer;
    QDateTime m_checkAt;
    bool m_pending = false;
    QDateTime m_lastRun;
};
