#include "platform/input/AccessibilityTrust.h"

#include "platform/input/KeyEventMonitor.h"

namespace AccessibilityTrust {

bool isTrusted()
{
    return KeyEventMonitor::global().canSeeKeyDowns();
}

} // namespace AccessibilityTrust
