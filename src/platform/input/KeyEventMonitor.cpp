// Until a capture backend is built in, no key-downs are delivered.
#include "platform/input/KeyEventMonitor.h"

namespace {

class NoKeyEventMonitor final : public KeyEventMonitor
{
public:
    std::optional<Token> install(Handler) override { return std::nullopt; }
    void remove(Token) override {}
};

NoKeyEventMonitor noMonitor;
KeyEventMonitor* globalMonitor = &noMonitor;

} // namespace

KeyEventMonitor& KeyEventMonitor::global()
{
    return *globalMonitor;
}

void KeyEventMonitor::setGlobal(KeyEventMonitor* monitor)
{
    globalMonitor = monitor ? monitor : &noMonitor;
}
