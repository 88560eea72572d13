#pragma once

#include "platform/input/KeyEventMonitor.h"

#include <vector>

// The handlers installed on one backend, each under its own token.
class KeyHandlerRegistry final {
public:
    KeyHandlerRegistry() = default;
    Q_DISABLE_COPY_MOVE(KeyHandlerRegistry)

    KeyEventMonitor::Token add(KeyEventMonitor::Handler handler);
    // False when token is unknown.
    bool remove(KeyEventMonitor::Token token);
    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }

    // Calls every handler once per key-down. Handlers may install or remove
    // handlers while they run; one added meanwhile is first called for the
    // next key-down.
    void dispatch(quint64 keyDowns);

private:
    struct Entry {
        KeyEventMonitor::Token token;
        KeyEventMonitor::Handler handler;
    };
    std::vector<Entry> m_entries;
    KeyEventMonitor::Token m_nextToken = 1;
};
