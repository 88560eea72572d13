// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

// What became of a step that yields no value: done, or failed with the
// reason. A step that yields a value answers with a ReadResult instead.
// (Not named Status: Xlib defines that as a macro.)
class [[nodiscard]] StepResult final {
public:
    static StepResult done() { return StepResult({}, false); }
    static StepResult failed(QString reason) { return StepResult(std::move(reason), true); }

    bool isDone() const { return !m_failed; }
    bool isFailed() const { return m_failed; }
    // Why the step failed; empty otherwise.
    const QString& error() const { return m_error; }

private:
    StepResult(QString error, bool failed)
        : m_error(std::move(error))
        , m_failed(failed)
    {
    }

    QString m_error;
    bool m_failed;
};
