#include "support/FakeKeyEventMonitor.h"

#include <vector>

FakeKeyEventMonitor::FakeKeyEventMonitor()
{
    KeyEventMonitor::setGlobal(this);
}

FakeKeyEventMonitor::~FakeKeyEventMonitor()
{
    KeyEventMonitor::setGlobal(nullptr);
}

std::optional<KeyEventMonitor::Token> FakeKeyEventMonitor::install(Handler handler)
{
    ++m_installCalls;
    if (m_refusing)
        return std::nullopt;
    const Token token = m_nextToken++;
    m_handlers.emplace(token, std::move(handler));
    return token;
}

void FakeKeyEventMonitor::remove(Token token)
{
    ++m_removeCalls;
    m_handlers.erase(token);
}

void FakeKeyEventMonitor::press(int times)
{
    for (int i = 0; i < times; ++i) {
        // A handler may remove itself (or others) while it runs.
        std::vector<Token> tokens;
        for (const auto& entry : m_handlers)
            tokens.push_back(entry.first);
        for (const Token token : tokens) {
            const auto it = m_handlers.find(token);
            if (it != m_handlers.end())
                it->second();
        }
    }
}
