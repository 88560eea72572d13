// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/RetrySchedule.h"

#include "base/Clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>

// Keeps a failed write's next attempt as a deadline on the process clock; the timer only prompts
// check(), which re-arms until that moment and then emits due(). Nothing is armed after that until
// failed() is called again.
RetrySchedule::RetrySchedule(QObject* parent)
    : QObject(parent)
    , m_jitter([] { return QRandomGenerator::global()->generateDouble(); })
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RetrySchedule::check);
}

RetrySchedule::~RetrySchedule() = default;

void RetrySchedule::failed()
{
    const Duration step = m_step;
    // Doubling from 5 s gives 10, 20, 40, 80 and 160 s, then stays at 300 s.
    m_step = std::min(step * 2, longestDelay);
    // A jitter of 0.5 cuts 0.1, so a 5000 ms step waits 4500 ms.
    const double cut = std::clamp(m_jitter ? m_jitter() : 0.0, 0.0, 1.0) * jitterShare;
    const auto wait = Duration(qint64(double(step.count()) * (1.0 - cut)));
    m_nextAttempt = Clock::current().now().addMSecs(wait.count());
    arm();
}

void RetrySchedule::reset()
{
    m_step = firstDelay;
    cancel();
}

void RetrySchedule::cancel()
{
    m_nextAttempt = {};
    m_timer.stop();
}

void RetrySchedule::arm()
{
    const qint64 left = std::max<qint64>(0, Clock::current().now().msecsTo(m_nextAttempt));
    // The INT_MAX bound keeps the cast from overflowing; waking early is harmless because check()
    // re-arms.
    m_timer.start(int(std::min<qint64>({ left, m_checkInterval.count(), INT_MAX })));
}

void RetrySchedule::check()
{
    if (!m_nextAttempt.isValid())
        return;
    if (Clock::current().now() < m_nextAttempt) {
        arm(); // the clock went back, or a test's clock has not got there yet
        return;
    }
    // Cleared before the signal, so a directly connected slot that calls failed() keeps its new
    // deadline.
    m_nextAttempt = {};
    Q_EMIT due();
}
