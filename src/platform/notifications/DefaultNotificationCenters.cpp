#include "platform/notifications/LogindSleepSource.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/ScreenLockSource.h"

#include <QCoreApplication>
#include <QDBusConnection>

// The built-in centers live with the application and listen to the system
// buses; without an application there is no event loop to hear them, so
// they stay silent.
namespace {

struct Centers {
    QPointer<NotificationCenter> workspace;
    QPointer<NotificationCenter> distributed;
    QPointer<NotificationCenter> builtInWorkspace;
    QPointer<NotificationCenter> builtInDistributed;
};

Centers& centers()
{
    static Centers all;
    return all;
}

NotificationCenter* makeCenter()
{
    return new NotificationCenter(QCoreApplication::instance());
}

} // namespace

NotificationCenter& NotificationCenter::workspace()
{
    Centers& all = centers();
    if (all.workspace)
        return *all.workspace;
    if (!all.builtInWorkspace) {
        all.builtInWorkspace = makeCenter();
        if (QCoreApplication::instance())
            new LogindSleepSource(
                QDBusConnection::systemBus(), all.builtInWorkspace, all.builtInWorkspace);
    }
    return *all.builtInWorkspace;
}

NotificationCenter& NotificationCenter::distributed()
{
    Centers& all = centers();
    if (all.distributed)
        return *all.distributed;
    if (!all.builtInDistributed) {
        all.builtInDistributed = makeCenter();
        if (QCoreApplication::instance())
            new ScreenLockSource(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                all.builtInDistributed, all.builtInDistributed);
    }
    return *all.builtInDistributed;
}

void NotificationCenter::setWorkspace(NotificationCenter* center)
{
    centers().workspace = center;
}

void NotificationCenter::setDistributed(NotificationCenter* center)
{
    centers().distributed = center;
}
