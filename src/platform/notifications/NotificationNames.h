// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>

// The names under which the system's activity notifications are posted.
namespace NotificationName {

// Workspace center: the machine is about to sleep / has woken up.
inline constexpr QLatin1StringView workspaceWillSleep { "NSWorkspaceWillSleepNotification" };
inline constexpr QLatin1StringView workspaceDidWake { "NSWorkspaceDidWakeNotification" };

// Distributed center: the screen was locked / unlocked.
inline constexpr QLatin1StringView screenIsLocked { "com.apple.screenIsLocked" };
inline constexpr QLatin1StringView screenIsUnlocked { "com.apple.screenIsUnlocked" };

} // namespace NotificationName
