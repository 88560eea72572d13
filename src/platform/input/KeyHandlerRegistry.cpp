#include "platform/input/KeyHandlerRegistry.h"

#include <algorithm>

KeyEventMonitor::Token KeyHandlerRegistry::add(KeyEventMonitor::Handler handler)
{
    const KeyEventMonitor::Token token = m_nextToken++;
    m_entries.push_back({ token, std::move(handler) });
    return token;
}

bool KeyHandlerRegistry::remove(KeyEventMonitor::Token token)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
        [token](const Entry& entry) { return entry.token == token; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

void KeyHandlerRegistry::dispatch(quint64 keyDowns)
{
    for (quint64 n = 0; n < keyDowns; ++n) {
        // Tokens first: a handler may change the list under our feet.
        std::vector<KeyEventMonitor::Token> tokens;
        tokens.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            tokens.push_back(entry.token);
        for (const KeyEventMonitor::Token token : tokens) {
            const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                [token](const Entry& entry) { return entry.token == token; });
            if (it == m_entries.end())
                continue;
            // A copy, since the handler may remove itself while it runs.
            const KeyEventMonitor::Handler handler = it->handler;
            if (handler)
                handler();
        }
    }
}
