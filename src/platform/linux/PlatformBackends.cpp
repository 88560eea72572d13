// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux backends behind each platform service's default instance.
#include "platform/PlatformBackends.h"

#include "base/NetworkModule.h"
#include "platform/linux/DesktopNotifier.h"
#include "platform/linux/DisplayProbe.h"
#include "platform/linux/EvdevKeyEventMonitor.h"
#include "platform/linux/InputBackend.h"
#include "platform/linux/LogindSleepInhibitor.h"
#include "platform/linux/LogindSleepSource.h"
#include "platform/linux/ScreenLockSource.h"
#include "platform/linux/ServiceKeyEventMonitor.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "platform/linux/SystemHostName.h"
#include "platform/linux/X11KeyEventMonitor.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/network/NetworkReachability.h"
#include "platform/notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>

namespace {

template <typename Backend> KeyEventMonitor* makeOnMainThread()
{
    auto* monitor = new Backend;
    // Its notifiers, and so the handlers, run on the thread it belongs to.
    if (const QCoreApplication* app = QCoreApplication::instance())
        monitor->moveToThread(app->thread());
    return monitor;
}

KeyEventMonitor* makeSelectedMonitor()
{
    switch (selectInputBackend()) {
    case InputBackend::X11:
        return makeOnMainThread<X11KeyEventMonitor>();
    case InputBackend::Evdev:
        return makeOnMainThread<EvdevKeyEventMonitor>();
    case InputBackend::Service:
        break;
    }
    return makeOnMainThread<ServiceKeyEventMonitor>();
}

} // namespace

namespace PlatformBackends {

KeyEventMonitor& keyEventMonitor()
{
    // Chosen once per process and never destroyed: it may outlive the
    // application object that its notifiers belong to.
    static KeyEventMonitor* const selected = makeSelectedMonitor();
    return *selected;
}

UserDefaults& userDefaults()
{
    static const std::unique_ptr<SqliteUserDefaults> store
        = SqliteUserDefaults::openStandard(SqliteUserDefaults::Wait::briefly);
    return *store;
}

std::unique_ptr<UserDefaults> openUserDefaultsForCommand()
{
    return SqliteUserDefaults::openStandard(SqliteUserDefaults::Wait::patiently);
}

std::optional<QString> unreachableDisplay()
{
    return DisplayProbe::unreachable();
}

QString userDefaultsPath()
{
    return SqliteUserDefaults::standardPath();
}

HostName& hostName()
{
    static SystemHostName source;
    return source;
}

SleepInhibitor* makeSleepInhibitor(QObject* parent)
{
    return new LogindSleepInhibitor(QDBusConnection::systemBus(), parent);
}

UpdateNotifier& updateNotifier()
{
    static DesktopNotifier* const builtIn = new DesktopNotifier; // lives as long as the process
    return *builtIn;
}

bool canShowNotices()
{
    return DesktopNotifier::isAvailable();
}

void showNotice(const QString& summary, const QString& body)
{
    DesktopNotifier::show(summary, body);
}

LoginItemService& loginItemService()
{
    static XdgAutostartLoginItem entry;
    return entry;
}

NetworkReachability& networkReachability()
{
    // The system's network state is read through Qt Network, in the network
    // module; without it the network counts as online.
    if (NetworkReachability* fromModule = NetworkModule::installedBuiltIn(
            NetworkReachability::processDefault(), &networkReachability))
        return *fromModule;
    static NetworkReachability* const online = NetworkReachability::makeAlwaysOnline();
    return *online;
}

void listenForSleep(NotificationCenter& center)
{
    new LogindSleepSource(QDBusConnection::systemBus(), &center, &center);
}

void listenForScreenLock(NotificationCenter& center)
{
    new ScreenLockSource(
        QDBusConnection::systemBus(), QDBusConnection::sessionBus(), &center, &center);
}

} // namespace PlatformBackends
