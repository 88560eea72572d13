// Sleep, wake, lock and unlock observers of the keyboard monitor. Not
// connected yet: the monitor counts until it is released.
#include "typing/KeyboardMonitor.h"

void KeyboardMonitor::registerSystemObservers() {}

void KeyboardMonitor::removeSystemObservers() {}
