// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs a block once, delay after the last time it was scheduled, but no later
// than maxWait after the first schedule since the last run: a steady stream
// of schedules still runs it now and then.
class Debouncer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Debouncer)

public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration defaultDelay = std::chrono::seconds(5);
    static constexpr Duration defaultMaxWait = std::chrono::seconds(60);

    explicit Debouncer(QObject* parent = nullptr);
    ~Debouncer() override;

    Duration delay() const { return m_delay; }
    void setDelay(Duration delay) { m_delay = delay; }
    Duration maxWait() const { return m_maxWait; }
    void setMaxWait(Duration maxWait) { m_maxWait = maxWait; }

    // Replaces the pending run by block, due delay from now (or when maxWait
    // is up), on a one-shot timer in this object's thread.
    void schedule(std::function<void()> block);
    // Invalidates the pending run and clears the timer.
    void cancel();

    // The timer of the last schedule (it stays here after firing), or none
    // after a cancel.
    QTimer* timer() const { return m_block ? m_timer : nullptr; }

private:
    void fire();
    void armTimer();
    // How long until the run is due, zero or less once it is.
    qint64 untilDue() const;

    Duration m_delay = defaultDelay;
    Duration m_maxWait = defaultMaxWait;
    // Schedule runs after every key-down, so it only moves the deadline: a
    // running timer is left alone and, when it fires early, started again for
    // what is left.
    QTimer* m_timer;
    std::function<void()> m_block;
    // Runs since the first schedule that is still waiting.
    QElapsedTimer m_waiting;
    // On m_waiting's clock: the last schedule, when the run is due, and when
    // the timer fires.
    qint64 m_lastSchedule = 0;
    qint64 m_due = 0;
    qint64 m_timerDue = 0;
};
