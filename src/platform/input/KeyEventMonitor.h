// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// The system-wide key-down monitor: calls a handler on the main thread for
// every key-down anywhere on the desktop (auto-repeats included, modifier
// keys alone and keys typed into our own windows excluded).
class KeyEventMonitor {
public:
    using Handler = std::function<void()>;
    using Token = quint64;

    virtual ~KeyEventMonitor() = default;

    // The process-wide monitor: the backend selected for this session.
    // Tests swap it with setCurrent() for the length of one test; nullptr
    // restores the selected backend.
    static KeyEventMonitor& current() { return processDefault().instance(); }
    static void setCurrent(KeyEventMonitor* monitor) { processDefault().replace(monitor); }
    static ProcessDefault<KeyEventMonitor>& processDefault();

    // Installs handler; none when the backend could not install it.
    virtual std::optional<Token> install(Handler handler) = 0;
    // Removes the handler installed under token; unknown tokens are ignored.
    virtual void remove(Token token) = 0;
    // Whether key-downs typed elsewhere on the desktop can reach this
    // monitor at all (the input-access check). Never asks the user. The
    // default, for monitors that need no access, says yes.
    virtual bool canSeeKeyDowns() const;
};
