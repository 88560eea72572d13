// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// The real tallyra binary run by a test on its private display, and today's
// count as the command line reads it from the standard store.
class RunningTallyra final {
public:
    RunningTallyra() = default;
    ~RunningTallyra();
    Q_DISABLE_COPY_MOVE(RunningTallyra)

    // The store key of today's record of this machine.
    static QString todayKey();
    // Today's count as `tallyra defaults read` finds it: 0 when nothing is
    // stored, -1 when the read fails or the record does not decode.
    static qint64 storedCount();

    // Whether it started.
    [[nodiscard]] bool start();
    // Ends it with signal; returns whether it ended normally.
    bool stop(int signal);
    // Types one key at a time until the stored count changes; whether it
    // changed by exactly one: the first key-down counted lands on top of
    // what was stored.
    [[nodiscard]] bool waitUntilCounting(qint64 stored);

private:
    QProcess m_process;
};

// waitForFinished() says false for a process that has already ended.
bool finished(QProcess& process);
