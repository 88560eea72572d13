#include "platform/input/KeyEventMonitor.h"

#include "platform/input/EvdevKeyEventMonitor.h"
#include "platform/input/InputBackend.h"
#include "platform/input/X11KeyEventMonitor.h"

#include <QCoreApplication>

namespace {

KeyEventMonitor*& swapped()
{
    static KeyEventMonitor* monitor = nullptr;
    return monitor;
}

template <typename Backend> KeyEventMonitor* makeOnMainThread()
{
    auto* monitor = new Backend;
    // Its notifiers, and so the handlers, run on the thread it belongs to.
    if (const QCoreApplication* app = QCoreApplication::instance())
        monitor->moveToThread(app->thread());
    return monitor;
}

KeyEventMonitor* makeSelected()
{
    if (selectInputBackend() == InputBackend::X11)
        return makeOnMainThread<X11KeyEventMonitor>();
    return makeOnMainThread<EvdevKeyEventMonitor>();
}

} // namespace

KeyEventMonitor& KeyEventMonitor::global()
{
    if (KeyEventMonitor* monitor = swapped())
        return *monitor;
    // Chosen once per process and never destroyed: it may outlive the
    // application object that its notifiers belong to.
    static KeyEventMonitor* const selected = makeSelected();
    return *selected;
}

void KeyEventMonitor::setGlobal(KeyEventMonitor* monitor)
{
    swapped() = monitor;
}

bool KeyEventMonitor::canSeeKeyDowns() const
{
    return true;
}
