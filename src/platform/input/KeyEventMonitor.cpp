// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/KeyEventMonitor.h"

#include "platform/PlatformBackends.h"

KeyEventMonitor::KeyEventMonitor(QObject* parent)
    : QObject(parent)
{
}

KeyEventMonitor::~KeyEventMonitor() = default;

ProcessDefault<KeyEventMonitor>& KeyEventMonitor::processDefault()
{
    static ProcessDefault<KeyEventMonitor> slot(&PlatformBackends::keyEventMonitor);
    return slot;
}

std::optional<KeyEventMonitor::Token> KeyEventMonitor::install(Handler handler)
{
    // Comes before the handler is added, so a backend that cannot start leaves no entry behind and
    // handlerCount() unchanged.
    if (!startDelivering())
        return std::nullopt;
    // Direct: handlers run inside the backend's wakeup, as the key-down's own work.
    return m_handlers.add(connect(
        this, &KeyEventMonitor::keyDown, this,
        [handler = std::move(handler)] {
            if (handler)
                handler();
        },
        Qt::DirectConnection));
}

void KeyEventMonitor::remove(Token token)
{
    // The size matters only after a token was really removed; an unknown token on an empty monitor
    // does not stop the backend again.
    if (m_handlers.remove(token) && m_handlers.size() == 0)
        stopDelivering();
}

bool KeyEventMonitor::canSeeKeyDowns() const
{
    return true;
}

void KeyEventMonitor::deliver(quint64 keyDowns)
{
    // A batch of 3 makes three separate emissions and 0 makes none, so handlers count calls and
    // need no number.
    for (quint64 n = 0; n < keyDowns; ++n)
        Q_EMIT keyDown();
}
