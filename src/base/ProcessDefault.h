// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include <type_traits>

// The process-wide instance of a service: the built-in one, made on first use,
// unless a replacement was set (tests set one for the length of a test; the
// caller keeps ownership). A QObject replacement is held through a QPointer,
// so one destroyed before it was reset falls back to the built-in instance.
// A module loaded at run time may put in a built-in of its own (setBuiltIn).
template <typename T> class ProcessDefault final {
public:
    using BuiltIn = T& (*)();

    explicit ProcessDefault(BuiltIn makeBuiltIn)
        : m_builtIn(makeBuiltIn)
    {
    }
    Q_DISABLE_COPY_MOVE(ProcessDefault)

    T& instance() const
    {
        if (T* replaced = replacement())
            return *replaced;
        return m_builtIn();
    }
    // The built-in instance, even while a replacement is set.
    T& builtIn() const { return m_builtIn(); }
    // From now on the built-in instance is makeBuiltIn's.
    void setBuiltIn(BuiltIn makeBuiltIn) { m_builtIn = makeBuiltIn; }
    bool makesBuiltInWith(BuiltIn makeBuiltIn) const { return m_builtIn == makeBuiltIn; }
    T* replacement() const { return m_replacement; }
    // nullptr goes back to the built-in instance.
    void replace(T* instance) { m_replacement = instance; }
    void reset() { m_replacement = nullptr; }

private:
    using Holder = std::conditional_t<std::is_base_of_v<QObject, T>, QPointer<T>, T*>;

    BuiltIn m_builtIn;
    Holder m_replacement {};
};
