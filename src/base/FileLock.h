// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"
#include "base/StepResult.h"

#include <QString>
#include <QtGlobal>

#include <chrono>

// An exclusive lock on a file that the kernel holds for as long as this
// process keeps the file open: it ends with the process however that ends,
// never outlives a reboot, and does not depend on what the file says.
class FileLock final {
    Q_DISABLE_COPY_MOVE(FileLock)

public:
    enum class State { acquired, heldElsewhere, failed };

    struct Attempt {
        State state;
        // Why, when the lock was not taken.
        QString error;
    };

    // note: a line kept in the file for those who find the lock held.
    explicit FileLock(QString path, QString note = {});
    ~FileLock();

    // Takes the lock unless a live process holds it. A file in the way that
    // is no lock file of this user (empty files are fine) is replaced.
    Attempt tryLock();
    // Waits up to timeout for the lock; failed when it was not taken.
    StepResult lockWithin(std::chrono::milliseconds timeout);
    bool isLocked() const { return m_fd >= 0; }

    // Who holds the lock, as far as the file tells: "process 1234" with
    // "stopped" when the system reports it so; empty when unknown.
    QString describeHolder() const;

    // The note of whoever holds or last held the lock; empty when none.
    QString holderNote() const;

    const QString& path() const { return m_path; }

private:
    // The open lock file's descriptor.
    ReadResult<int> openLockFile() const;

    QString m_path;
    QString m_note;
    int m_fd = -1;
};
