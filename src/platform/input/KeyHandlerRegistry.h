// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ConnectionTokens.h"
#include "platform/input/KeyEventMonitor.h"

#include <QObject>

// The handlers installed on one backend, each under its own token.
class KeyHandlerRegistry final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyHandlerRegistry)

public:
    KeyHandlerRegistry() = default;

    KeyEventMonitor::Token add(KeyEventMonitor::Handler handler);
    // False when token is unknown.
    bool remove(KeyEventMonitor::Token token);
    bool isEmpty() const { return m_handlers.size() == 0; }
    qsizetype size() const { return m_handlers.size(); }

    // Calls every handler once per key-down, on the calling thread. Handlers
    // may install or remove handlers while they run; one added meanwhile is
    // first called for the next key-down.
    void dispatch(quint64 keyDowns);

Q_SIGNALS:
    void keyDown();

private:
    ConnectionTokens m_handlers;
};
