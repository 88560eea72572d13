// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformBackends.h"
#include "platform/notifications/NotificationCenter.h"

#include <QCoreApplication>

// The built-in centers live with the application and listen to the system;
// without an application there is no event loop to hear it, so they stay
// silent.
namespace {

NotificationCenter& builtIn(
    QPointer<NotificationCenter>& center, void (*listen)(NotificationCenter& center))
{
    if (!center) {
        center = new NotificationCenter(QCoreApplication::instance());
        if (QCoreApplication::instance())
            listen(*center);
    }
    return *center;
}

NotificationCenter& builtInWorkspace()
{
    static QPointer<NotificationCenter> center;
    return builtIn(center, &PlatformBackends::listenForSleep);
}

NotificationCenter& builtInDistributed()
{
    static QPointer<NotificationCenter> center;
    return builtIn(center, &PlatformBackends::listenForScreenLock);
}

} // namespace

ProcessDefault<NotificationCenter>& NotificationCenter::workspaceDefault()
{
    static ProcessDefault<NotificationCenter> slot(&builtInWorkspace);
    return slot;
}

ProcessDefault<NotificationCenter>& NotificationCenter::distributedDefault()
{
    static ProcessDefault<NotificationCenter> slot(&builtInDistributed);
    return slot;
}
