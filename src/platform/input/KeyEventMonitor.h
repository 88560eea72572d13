// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ConnectionTokens.h"
#include "base/ProcessDefault.h"

#include <QObject>

#include <functional>
#include <optional>

// The system-wide key-down monitor: emits keyDown() on the main thread for
// every key-down anywhere on the desktop (auto-repeats included, modifier
// keys alone and keys typed into our own windows excluded), while at least
// one handler is installed.
class KeyEventMonitor : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyEventMonitor)

public:
    using Handler = std::function<void()>;
    // An installed handler's connection; unique across the process.
    using Token = ConnectionTokens::Token;

    ~KeyEventMonitor() override;

    // The process-wide monitor: the backend selected for this session.
    // Tests put in their own with a ReplacedDefault over processDefault().
    static KeyEventMonitor& current() { return processDefault().instance(); }
    static ProcessDefault<KeyEventMonitor>& processDefault();

    // Connects handler to keyDown(), called directly inside the backend's
    // wakeup, and has the backend deliver key-downs; none when it cannot.
    std::optional<Token> install(Handler handler);
    // Disconnects the handler installed under token; the backend stops
    // delivering with the last one. Unknown tokens are ignored.
    void remove(Token token);
    qsizetype handlerCount() const { return m_handlers.size(); }

    // Whether key-downs typed elsewhere on the desktop can reach this
    // monitor at all (the input-access check). Never asks the user. The
    // default, for monitors that need no access, says yes.
    virtual bool canSeeKeyDowns() const;

Q_SIGNALS:
    // One per key-down, in the backend's thread. Handlers installed or
    // removed while it is emitted take effect from the next key-down.
    void keyDown();

protected:
    explicit KeyEventMonitor(QObject* parent = nullptr);

    // Makes the backend deliver key-downs unless it does already; false
    // when it cannot. Called at every install().
    virtual bool startDelivering() = 0;
    // The last handler was removed.
    virtual void stopDelivering() = 0;
    // Emits keyDown() once per key-down, on the calling thread.
    void deliver(quint64 keyDowns);

private:
    ConnectionTokens m_handlers;
};
