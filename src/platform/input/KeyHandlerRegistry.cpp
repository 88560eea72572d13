// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/KeyHandlerRegistry.h"

KeyEventMonitor::Token KeyHandlerRegistry::add(KeyEventMonitor::Handler handler)
{
    // Direct: the handlers run inside the backend's wakeup, whichever thread
    // this registry object was made on.
    return m_handlers.add(connect(
        this, &KeyHandlerRegistry::keyDown, this,
        [handler = std::move(handler)] {
            if (handler)
                handler();
        },
        Qt::DirectConnection));
}

bool KeyHandlerRegistry::remove(KeyEventMonitor::Token token)
{
    return m_handlers.remove(token);
}

void KeyHandlerRegistry::dispatch(quint64 keyDowns)
{
    for (quint64 n = 0; n < keyDowns; ++n)
        Q_EMIT keyDown();
}
