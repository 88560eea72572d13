// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// When to try a failed cloud write again: 5 seconds after the first failure,
// doubling with every further one up to 5 minutes, each wait shortened by a
// random part of up to a fifth so that many clients do not come back at once.
// The moments come from the process clock; a timer wakes the owner then.
class RetrySchedule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetrySchedule)

public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration firstDelay = std::chrono::seconds(5);
    static constexpr Duration longestDelay = std::chrono::minutes(5);
    // The share of a wait that jitter may take off.
    static constexpr double jitterShare = 0.2;

    explicit RetrySchedule(QObject* parent = nullptr);
    ~RetrySchedule() override;

    // One more failure: the next try is armed one step later than the last.
    void failed();
    // A success or a fresh start (network back, wake): the next failure waits
    // the first step again; a try already armed is dropped.
    void reset();
    // Drops the armed try, keeping the step.
    void cancel();

    bool isWaiting() const { return m_nextAttempt.isValid(); }
    // When the armed try is due; invalid when none is.
    QDateTime nextAttempt() const { return m_nextAttempt; }
    // The wait the next failure arms, before jitter.
    Duration nextStep() const { return m_step; }

    // A number in [0, 1) per wait; random unless a test fixes it.
    void setJitter(std::function<double()> jitter) { m_jitter = std::move(jitter); }
    // Looks at the clock at least this often while a try is armed (a test's
    // clock moves without real time passing); by default only when due.
    void setCheckInterval(Duration interval) { m_checkInterval = interval; }

Q_SIGNALS:
    // The armed try is due.
    void due();

private:
    void arm();
    void check();

    Duration m_step = firstDelay;
    QDateTime m_nextAttempt;
    QTimer m_timer;
    std::function<double()> m_jitter;
    Duration m_checkInterval = Duration::max();
};
