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

    // Invalidates the pending run and starts a one-shot timer in this
    // object's thread that runs block after delay (or when maxWait is up).
    void schedule(std::function<void()> block);
    // Invalidates the pending run and clears the timer.
    void cancel();

    // The timer of the last schedule (it stays here after firing), or none
    // after a cancel.
    QTimer* timer() const { return m_block ? m_timer : nullptr; }

private:
    void fire();

    Duration m_delay = defaultDelay;
    Duration m_maxWait = defaultMaxWait;
    // Made once and restarted: schedule runs after every key-down.
    QTimer* m_timer;
    std::function<void()> m_block;
    // Runs since the first schedule that is still waiting.
    QElapsedTimer m_waiting;
};
