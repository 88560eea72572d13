// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/EvdevKeyEventMonitor.h"

#include "platform/input/OwnWindowFocus.h"
#include "platform/linux/EvdevKeyboardDevice.h"
#include "platform/linux/InputLog.h"
#include "platform/linux/UdevInputWatcher.h"

#include <QDir>
#include <QSocketNotifier>

#include <algorithm>
#include <libevdev/libevdev.h>

using namespace Qt::StringLiterals;

namespace {

// Counts key presses straight from the kernel's input devices. start() begins the udev watch and
// scans the directory, and both routes lead to openDevice(), which gives each keyboard its own
// socket notifier. When a descriptor becomes readable, readDevice() drains it and passes the count
// to deliver(). A keyboard leaves the list when a read finds it gone, when udev reports its node
// removed or when stop() clears the list; its destructor then closes the device.
QStringList deviceNodes(const QString& directory)
{
    QStringList paths;
    const QDir dir(directory);
    for (const QString& name :
        dir.entryList({ u"event*"_s }, QDir::System | QDir::Files | QDir::Readable))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

// Held by unique_ptr so that its address stays the same when the vector grows: the notifier's
// lambda keeps a raw pointer to it.
struct EvdevKeyEventMonitor::Keyboard {
    QString path;
    EvdevKeyboardDevice opened;
    QSocketNotifier* notifier = nullptr;

    ~Keyboard()
    {
        // Later: this may run inside the notifier's own activation.
        notifier->setEnabled(false);
        notifier->deleteLater();
        // Closed only after the notifier is disabled, so that Qt does not go on watching a closed
        // descriptor or a new file that got the same number.
        opened.close();
    }
};

EvdevKeyEventMonitor::EvdevKeyEventMonitor(const QString& deviceDirectory, QObject* parent)
    : KeyEventMonitor(parent)
    , m_directory(deviceDirectory)
    , m_hotplug(new UdevInputWatcher(m_directory, this))
{
    // A node that changed counts too: a keyboard that became readable (the
    // udev rule applied by a trigger) is counted from then on.
    connect(m_hotplug, &UdevInputWatcher::nodeAdded, this,
        [this](const QString& path) { openDevice(path); });
    connect(m_hotplug, &UdevInputWatcher::nodeRemoved, this, &EvdevKeyEventMonitor::dropDevice);
}

QString EvdevKeyEventMonitor::defaultDeviceDirectory()
{
    return u"/dev/input"_s;
}

EvdevKeyEventMonitor::~EvdevKeyEventMonitor()
{
    stop();
}

bool EvdevKeyEventMonitor::hasReadableKeyboard(const QString& deviceDirectory)
{
    const QStringList paths = deviceNodes(deviceDirectory);
    return std::any_of(paths.begin(), paths.end(), [](const QString& path) {
        EvdevKeyboardDevice opened = EvdevKeyboardDevice::open(path);
        const bool readable = opened.device != nullptr;
        opened.close();
        return readable;
    });
}

bool EvdevKeyEventMonitor::startDelivering()
{
    return m_running || start();
}

void EvdevKeyEventMonitor::stopDelivering()
{
    stop();
}

bool EvdevKeyEventMonitor::canSeeKeyDowns() const
{
    // Before start() the list is empty, so the directory is probed by opening its devices briefly.
    return !m_keyboards.empty() || hasReadableKeyboard(m_directory);
}

bool EvdevKeyEventMonitor::start()
{
    // Hot-plug first, so that nothing plugged in while we scan is missed.
    if (!m_hotplug->start())
        qCWarning(lcInput, "No udev monitor: keyboards plugged in later will not be counted");
    m_running = true;
    for (const QString& path : deviceNodes(m_directory))
        openDevice(path);
    if (m_keyboards.empty()) {
        qCWarning(lcInput,
            "No readable keyboard in %s: key-downs cannot be counted "
            "(reading keyboards usually takes membership in the \"input\" group)",
            qPrintable(m_directory));
    }
    // Having no keyboard yet still counts as started while udev is watching, since one may be
    // plugged in later. Only when both are missing is the start undone, which also lets
    // startDelivering() try again.
    if (m_keyboards.empty() && !m_hotplug->isWatching()) {
        stop();
        return false;
    }
    return true;
}

void EvdevKeyEventMonitor::stop()
{
    m_running = false;
    m_keyboards.clear();
    m_hotplug->stop();
}

void EvdevKeyEventMonitor::openDevice(const QString& path)
{
    // The same path can come from both the scan and udev, or again when its node changes; opening
    // it twice would count each press twice.
    const bool known = std::any_of(m_keyboards.begin(), m_keyboards.end(),
        [&path](const auto& keyboard) { return keyboard->path == path; });
    if (known)
        return;
    const EvdevKeyboardDevice opened = EvdevKeyboardDevice::open(path);
    if (!opened.device)
        return;
    // Created only once the device is open, and given its notifier before anything can return:
    // ~Keyboard() uses the notifier without a null check.
    auto keyboard = std::make_unique<Keyboard>();
    keyboard->path = path;
    keyboard->opened = opened;
    keyboard->notifier = new QSocketNotifier(opened.fd, QSocketNotifier::Read, this);
    Keyboard* raw = keyboard.get();
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readDevice(raw); });
    qCInfo(lcInput, "Counting key-downs of %s (%s)", qPrintable(path),
        libevdev_get_name(opened.device));
    m_keyboards.push_back(std::move(keyboard));
}

void EvdevKeyEventMonitor::dropDevice(QString path)
{
    std::erase_if(m_keyboards, [&path](const auto& keyboard) { return keyboard->path == path; });
}

void EvdevKeyEventMonitor::readDevice(Keyboard* keyboard)
{
    quint64 keyDowns = 0;
    // Presses read before the device failed are already in keyDowns and are still delivered below.
    if (!keyboard->opened.drain(keyDowns)) {
        qCInfo(lcInput, "%s went away", qPrintable(keyboard->path));
        dropDevice(keyboard->path); // keyboard is gone from here on
    }
    // Focus is checked after draining, not before: events left unread would keep the descriptor
    // readable and the notifier firing.
    if (keyDowns > 0 && !OwnWindowFocus::current().hasFocus())
        deliver(keyDowns);
}
