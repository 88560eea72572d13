// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/Debouncer.h"

#include <algorithm>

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
    const Duration left = m_maxWait - Duration(m_waiting.elapsed());
    m_timer->setInterval(std::clamp(left, Duration::zero(), m_delay));
    m_timer->start();
}

void Debouncer::cancel()
{
    m_timer->stop();
    m_block = nullptr;
    m_waiting.invalidate();
}

void Debouncer::fire()
{
    m_waiting.invalidate();
    // A copy: the block may schedule or cancel, replacing the stored one.
    const std::function<void()> block = m_block;
    if (block)
        block();
}
