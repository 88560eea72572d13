// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <utility>

// What a read from storage found: a value, nothing stored, or a failure (the
// store could not be read, so nobody knows what it holds). Callers that must
// not mistake a failed read for "nothing there" look at all three. Other
// steps that yield a value or fail (opening, moving) answer with it too and
// are never absent.
template <typename T> class [[nodiscard]] ReadResult final {
public:
    static ReadResult found(T value) { return ReadResult(std::move(value), {}, false); }
    static ReadResult absent() { return ReadResult(std::nullopt, {}, false); }
    static ReadResult failed(QString reason)
    {
        return ReadResult(std::nullopt, std::move(reason), true);
    }

    bool hasValue() const { return m_value.has_value(); }
    bool isAbsent() const { return !m_value && !m_failed; }
    bool isFailed() const { return m_failed; }

    const T& value() const& { return *m_value; }
    // The value taken out, for values that cannot be copied.
    T&& value() && { return std::move(*m_value); }
    // Why the read failed; empty otherwise.
    const QString& error() const { return m_error; }
    // The value, or none when absent or failed.
    const std::optional<T>& toOptional() const { return m_value; }

    // The same outcome with the value converted by f.
    template <typename F> auto map(F&& f) const -> ReadResult<decltype(f(std::declval<const T&>()))>
    {
        using U = decltype(f(std::declval<const T&>()));
        if (m_value)
            return ReadResult<U>::found(f(*m_value));
        return m_failed ? ReadResult<U>::failed(m_error) : ReadResult<U>::absent();
    }

private:
    ReadResult(std::optional<T> value, QString error, bool failed)
        : m_value(std::move(value))
        , m_error(std::move(error))
        , m_failed(failed)
    {
    }

    std::optional<T> m_value;
    QString m_error;
    bool m_failed;
};
