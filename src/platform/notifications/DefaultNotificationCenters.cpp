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

// The swapped-in center, else the built-in one, made on first use and,
// with an application running, fed by its system source.
NotificationCenter& centerOf(const QPointer<NotificationCenter>& swapped,
    QPointer<NotificationCenter>& builtIn, void (*listen)(NotificationCenter* center))
{
    if (swapped)
        return *swapped;
    if (!builtIn) {
        builtIn = new NotificationCenter(QCoreApplication::instance());
        if (QCoreApplication::instance())
            listen(builtIn);
    }
    return *builtIn;
}

} // namespace

NotificationCenter& NotificationCenter::workspace()
{
    Centers& all = centers();
    return centerOf(all.workspace, all.builtInWorkspace, [](NotificationCenter* center) {
        new LogindSleepSource(QDBusConnection::systemBus(), center, center);
    });
}

NotificationCenter& NotificationCenter::distributed()
{
    Centers& all = centers();
    return centerOf(all.distributed, all.builtInDistributed, [](NotificationCenter* center) {
        new ScreenLockSource(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), center, center);
    });
}

void NotificationCenter::setWorkspace(NotificationCenter* center)
{
    centers().workspace = center;
}

void NotificationCenter::setDistributed(NotificationCenter* center)
{
    centers().distributed = center;
}
