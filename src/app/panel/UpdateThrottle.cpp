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
    // Coarse timers may fire early; check() then waits for the rest.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UpdateThrottle::check);
}

void UpdateThrottle::request()
{
    m_pending = true;
    if (!m_timer.isActive())
        check();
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
        wakeAt(now);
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

void UpdateThrottle::wakeAt(const QDateTime& now)
{
    const qint64 left = m_interval.count() - m_lastRun.msecsTo(now);
    m_timer.start(std::chrono::milliseconds(qMax<qint64>(left, 1)));
}
