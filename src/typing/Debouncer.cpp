#include "typing/Debouncer.h"

#include <QTimer>

#include <chrono>

Debouncer::Debouncer(QObject* parent)
    : QObject(parent)
{
}

Debouncer::~Debouncer() = default;

void Debouncer::schedule(std::function<void()> block)
{
    cancel();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(m_delay)));
    connect(m_timer, &QTimer::timeout, this, std::move(block));
    m_timer->start();
}

void Debouncer::cancel()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // Later, since this may run inside the timer's own timeout.
    m_timer->deleteLater();
    m_timer = nullptr;
}
