// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's activity notifications, each posted as the center's signal of
// the same name.
enum class NotificationName {
    // Workspace center: the machine is about to sleep / has woken up.
    workspaceWillSleep,
    workspaceDidWake,
    // Distributed center: the screen was locked / unlocked.
    screenIsLocked,
    screenIsUnlocked,
};
