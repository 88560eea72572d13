// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifier/UpdateNotifier.h"

#include "platform/PlatformBackends.h"

// Holds the process-wide slot, made on first use, whose default comes from the platform backend.
ProcessDefault<UpdateNotifier>& UpdateNotifier::processDefault()
{
    static ProcessDefault<UpdateNotifier> slot(&PlatformBackends::updateNotifier);
    return slot;
}
