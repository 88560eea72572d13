// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

class HostName;
class KeyEventMonitor;
class LoginItemService;
class NetworkReachability;
class NotificationCenter;
class QObject;
class QString;
class SleepInhibitor;
class UpdateNotifier;
class UserDefaults;

// The built-in instances of the services whose implementation depends on the
// platform. Exactly one platform folder defines these (src/platform/linux/),
// chosen in src/CMakeLists.txt; the interfaces fall back to them while no
// replacement is set. Each is made on first use and kept for the process.
namespace PlatformBackends {

KeyEventMonitor& keyEventMonitor();
// None when the display the GUI would use answers, else which ones do not.
std::optional<QString> unreachableDisplay();
UserDefaults& userDefaults();
// A store of its own for one command, which waits as long as it takes for
// another process's lock rather than keeping writes in memory.
std::unique_ptr<UserDefaults> openUserDefaultsForCommand();
// Where userDefaults() keeps its file.
QString userDefaultsPath();
HostName& hostName();
UpdateNotifier& updateNotifier();
// Whether desktop notices reach the user, and one such notice.
bool canShowNotices();
void showNotice(const QString& summary, const QString& body);
// A new sleep delay lock for one owner.
SleepInhibitor* makeSleepInhibitor(QObject* parent);
LoginItemService& loginItemService();
// What the system says of the network.
NetworkReachability& networkReachability();

// Feed a process-wide notification center from the system: sleep and wake,
// and screen lock and unlock. The sources are owned by center.
void listenForSleep(NotificationCenter& center);
void listenForScreenLock(NotificationCenter& center);

} // namespace PlatformBackends
