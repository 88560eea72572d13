// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/Debouncer.h"

#include <algorithm>

// Holds a block back until schedules pause, with one single-shot timer and a clock that starts at
// the first waiting schedule. schedule() moves the due time and mostly leaves the timer running;
// fire() then either arms it again for the time left or runs the block.
Debouncer::Debouncer(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Debouncer::fire);
}

Debouncer::~Debouncer() = default;

void Debouncer::schedule(std::function<void()> block)
{
    m_block = std::move(block);
    if (!m_waiting.isValid())
        m_waiting.start();
    m_lastSchedule = m_waiting.elapsed();
    // With the defaults, a schedule 58 s into the wait is due at min(63, 60) = 60 s.
    m_due = std::min(m_lastSchedule + m_delay.count(), qint64(m_maxWait.count()));
    // A running timer is replaced only if it would fire too late, as after a shortened delay.
    if (!m_timer->isActive() || m_due < m_timerDue)
        armTimer();
}

void Debouncer::armTimer()
{
    const qint64 now = m_waiting.elapsed();
    // A due time already past gives an interval of zero, not a negative one.
    m_timerDue = std::max(m_due, now);
    m_timer->setInterval(Duration(m_timerDue - now));
    m_timer->start();
}

void Debouncer::cancel()
{
    m_timer->stop();
    m_block = nullptr;
    m_waiting.invalidate();
}

qint64 Debouncer::untilDue() const
{
    return m_due - m_waiting.elapsed();
}

void Debouncer::fire()
{
    if (!m_waiting.isValid())
        return;
    // Schedules since the timer started moved the deadline on.
    if (untilDue() > 0) {
        armTimer();
        return;
    }
    // Cleared before the block runs, so that a schedule made inside it starts a new wait.
    m_waiting.invalidate();
    // A copy: the block may schedule or cancel, replacing the stored one.
    const std::function<void()> block = m_block;
    if (block)
        block();
}
