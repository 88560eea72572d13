// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/KeyCountSystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace Qt::StringLiterals;

// Builds the bus with the streams directory on the service's command line, then fills the fake
// logind and moves it to its own thread. The sessions are added before the move, while this thread
// still owns the object.
KeyCountSystem::KeyCountSystem(bool installed)
    : bus({ u"--stream-directory"_s, streams.path(), u"--idle-exit"_s, u"5"_s }, installed)
    , logind({}, {})
{
    logind.addSession(u"1"_s, 0);
    logind.addSession(u"2"_s, 1000);
    logind.setActiveSession(u"seat0"_s, u"1"_s);
    logind.moveToThread(&logindThread);
    logindThread.start();
}

KeyCountSystem::~KeyCountSystem()
{
    QThread* const here = QThread::currentThread();
    // An object can only be pushed away by the thread it lives in, so the move runs there and
    // blocks until done. Only then may the thread stop, and logind is destroyed on this one.
    QMetaObject::invokeMethod(
        &logind, [this, here] { logind.moveToThread(here); }, Qt::BlockingQueuedConnection);
    logindThread.quit();
    logindThread.wait();
}

uint KeyCountSystem::servicePid()
{
    QDBusConnection probe = QDBusConnection::connectToBus(bus.address(), u"key-count-probe"_s);
    const QDBusReply<uint> pid = probe.interface()->servicePid(u"app.tallyra.KeyCount1"_s);
    QDBusConnection::disconnectFromBus(u"key-count-probe"_s);
    // An unowned name gives an error reply, hence 0.
    return pid.isValid() ? pid.value() : 0;
}
