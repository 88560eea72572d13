// Record sync of the keyboard monitor. The cloud side is not connected yet:
// records are kept in the local store only, and these are the points where
// the monitor asks for a write.
#include "typing/KeyboardMonitor.h"

void KeyboardMonitor::registerAccountStateListener() {}

void KeyboardMonitor::scheduleSync() {}

void KeyboardMonitor::cancelPendingSync() {}

void KeyboardMonitor::syncNow() {}
