// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// A lock that holds off system sleep for a moment: while it is held, the
// system waits after announcing sleep (for a limit of its own), so work due
// at sleep can finish; releasing it lets the machine go.
class SleepInhibitor : public QObject {
    Q_OBJECT

public:
    // A new lock of this platform's kind, not yet held.
    static SleepInhibitor* create(QObject* parent);

    // Asks for the lock unless it is held or asked for.
    virtual void acquire() = 0;
    // Lets go of the lock (also of one still being asked for).
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

Q_SIGNALS:
    void heldChanged();

protected:
    using QObject::QObject;
};
