// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QObject>

// What the system says of the network: whether it reaches beyond this
// machine, and a signal when that changes. Where the system cannot tell, the
// network counts as online, so nothing waits for a signal that never comes.
class NetworkReachability : public QObject {
    Q_OBJECT

public:
    // The process-wide instance; tests put in one of their own with a
    // ReplacedDefault over processDefault().
    static NetworkReachability& current() { return processDefault().instance(); }
    static ProcessDefault<NetworkReachability>& processDefault();

    virtual bool isOnline() const = 0;

    // One that always says online and never changes, for where the system's
    // state cannot be read. Lives as long as the process.
    static NetworkReachability* makeAlwaysOnline();

Q_SIGNALS:
    // Emitted on every change, on the main thread.
    void onlineChanged(bool online);

protected:
    using QObject::QObject;
};
