// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UdevInputWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>

using namespace Qt::StringLiterals;

namespace {

// Turns udev's input events into Qt signals and lists the event nodes present now. start() opens a
// monitor whose socket wakes read() through a notifier; read() drains the waiting devices and
// emits nodeAdded or nodeRemoved. present() makes a separate one-time scan and works without a
// monitor. Both pass nodes through isEventNode(), and stop() drops the notifier, the monitor and
// the udev context.
QString seatOf(udev_device* device)
{
    const char* seat = udev_device_get_property_value(device, "ID_SEAT");
    return seat && *seat ? QString::fromUtf8(seat) : u"seat0"_s;
}

} // namespace

UdevInputWatcher::UdevInputWatcher(QString directory, QObject* parent)
    : QObject(parent)
    , m_directory(std::move(directory))
{
}

UdevInputWatcher::~UdevInputWatcher()
{
    stop();
}

bool UdevInputWatcher::start()
{
    if (isWatching())
        return true;
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // A null context leaves the monitor null too, so this one test covers every failure. The
    // filter is set before receiving starts, so other subsystems' events don't queue up.
    if (!m_monitor
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        // Unref takes null and returns null, so a failed start leaves no dangling monitor.
        m_monitor = udev_monitor_unref(m_monitor);
        return false;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevInputWatcher::read);
    return true;
}

void UdevInputWatcher::stop()
{
    if (m_notifier) {
        // Later: this may run inside the notifier's own activation.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_monitor = udev_monitor_unref(m_monitor);
    m_udev = udev_unref(m_udev);
}

std::vector<UdevInputWatcher::Node> UdevInputWatcher::present()
{
    std::vector<Node> nodes;
    if (!m_udev)
        m_udev = udev_new();
    if (!m_udev)
        return nodes;
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        // A device unplugged since the scan gives null here; isEventNode() then rejects it and the
        // unref ignores it.
        const char* node = device ? udev_device_get_devnode(device) : nullptr;
        if (isEventNode(node))
            nodes.push_back({ QFile::decodeName(node), seatOf(device) });
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

void UdevInputWatcher::read()
{
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action && isEventNode(node)) {
            const QString path = QFile::decodeName(node);
            if (qstrcmp(action, "add") == 0 || qstrcmp(action, "change") == 0)
                Q_EMIT nodeAdded(path, seatOf(device));
            else if (qstrcmp(action, "remove") == 0)
                Q_EMIT nodeRemoved(path);
        }
        udev_device_unref(device);
        // The signals run directly connected receivers inside this loop, and stop() there nulls
        // the monitor that the next receive would use.
        if (!m_monitor)
            return; // stopped by a receiver
    }
}

bool UdevInputWatcher::isEventNode(const char* node) const
{
    // With directory /dev/input, /dev/input/event3 passes and /dev/input/mouse0 does not; devices
    // without a node come as null.
    return node && QFile::decodeName(node).startsWith(m_directory + u"/event"_s);
}
