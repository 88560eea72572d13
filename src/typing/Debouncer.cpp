#include "typing/Debouncer.h"

#include <QTimer>

#include <chrono>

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
    m_timer->setInterval(
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(m_delay)));
    m_timer->start();
}

void Debouncer::cancel()
{
    m_timer->stop();
    m_block = nullptr;
}

void Debouncer::fire()
{
    // A copy: the block may schedule or cancel, replacing the stored one.
    const std::function<void()> block = m_block;
    if (block)
        block();
}
