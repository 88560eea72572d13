/*
 * Hands out the notifier set by setStandard(), or else a desktop notifier made on the first call
 * that needs it.
 */
#include "platform/updater/UpdateNotifier.h"

#include "platform/updater/DesktopNotifier.h"

namespace {
UpdateNotifier* swapped = nullptr;
}

UpdateNotifier& UpdateNotifier::standard()
{
    if (swapped)
        return *swapped;
    static DesktopNotifier* const builtIn = new DesktopNotifier; // lives as long as the process
    return *builtIn;
}

void UpdateNotifier::setStandard(UpdateNotifier* notifier)
{
    // Not owned; null brings back the built-in notifier.
    swapped = notifier;
}
