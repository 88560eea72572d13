// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

struct SyncState;

// The one line that tells the user where the cloud copy stands, as the
// menu, the panel item's tooltip and the settings window's account card
// show it. Times in the user's locale's short format.
class SyncStateText final {
    Q_DECLARE_TR_FUNCTIONS(SyncStateText)

public:
    // Empty while signed out.
    static QString line(const SyncState& state);
    // The line of the process's latest state (SyncStateBoard).
    static QString current();
};
