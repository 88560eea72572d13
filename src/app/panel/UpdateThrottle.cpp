// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/UpdateThrottle.h"

#include "base/Clock.h"

UpdateThrottle::UpdateThrottle(
    std::chrono::milliseconds interval, std::function<void()> update, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
    , m_update(std::move(update))
{
    m_timer.setSingleShot(true);
    // Coarse timers may fire late, and the update must not be more than an
    // interval behind; an early one waits for the rest in check().
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UpdateThrottle::check);
}

void UpdateThrottle::request()
{
    m_pending = true;
    const QDateTime now = Clock::current().now();
    if (intervalUp(now))
        run(now);
    else if (!m_timer.isActive())
        // As late as this request allows: a request after the interval is
        // up usually comes before then and runs the update itself.
        wakeAt(now, now.addMSecs(m_interval.count()));
}

void UpdateThrottle::flush()
{
    if (m_pending)
        run(Clock::current().now());
}

void UpdateThrottle::check()
{
    if (!m_pending)
        return;
    const QDateTime now = Clock::current().now();
    if (intervalUp(now))
        run(now);
    else
        wakeAt(now, m_lastRun.addMSecs(m_interval.count()));
}

bool UpdateThrottle::intervalUp(const QDateTime& now) const
{
    // A clock set back counts as an interval up, so nothing waits for long.
    return !m_lastRun.isValid() || now < m_lastRun || m_lastRun.msecsTo(now) >= m_interval.count();
}

void UpdateThrottle::run(const QDateTime& now)
{
    m_pending = false;
    m_timer.stop();
    m_lastRun = now;
    m_update();
}

void UpdateThrottle::wakeAt(const QDateTime& now, const QDateTime& at)
{
    m_checkAt = at;
    m_timer.start(std::chrono::milliseconds(qMax<qint64>(now.msecsTo(at), 1)));
}
