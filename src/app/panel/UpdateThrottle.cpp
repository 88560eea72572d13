// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/UpdateThrottle.h"

UpdateThrottle::UpdateThrottle(
    std::chrono::milliseconds interval, std::function<void()> update, QObject* parent)
    : QObject(parent)
    , m_update(std::move(update))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &UpdateThrottle::intervalEnded);
}

void UpdateThrottle::request()
{
    m_pending = true;
    if (!m_timer.isActive())
        intervalEnded();
}

void UpdateThrottle::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_update();
}

void UpdateThrottle::intervalEnded()
{
    if (!m_pending)
        return;
    m_timer.start();
    flush();
}
