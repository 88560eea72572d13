// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/Keyboards.h"

#include "keycountd/ServiceLog.h"
#include "platform/linux/EvdevKeyDecoder.h"
#include "platform/linux/EvdevKeyboardDevice.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString defaultSeat = u"seat0"_s;

// One raw input_event from a stream keyboard, answered as libevdev would.
int nextStreamEvent(int fd, input_event& event)
{
    const ssize_t n = ::read(fd, &event, sizeof event);
    if (n == sizeof event)
        return LIBEVDEV_READ_STATUS_SUCCESS;
    if (n == 0)
        return -ENODEV;
    return n < 0 ? -errno : -EIO;
}

QString seatOf(udev_device* device)
{
    const char* seat = udev_device_get_property_value(device, "ID_SEAT");
    return seat && *seat ? QString::fromUtf8(seat) : defaultSeat;
}

} // namespace

struct Keyboards::Keyboard {
    QString path;
    QString seat;
    EvdevKeyboardDevice device; // a real keyboard
    int streamFd = -1; // or a stream keyboard
    QSocketNotifier* notifier = nullptr;

    int fd() const { return device.device ? device.fd : streamFd; }

    ~Keyboard()
    {
        if (notifier) {
            // Later: this may run inside the notifier's own activation.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        device.close();
        if (streamFd >= 0)
            ::close(streamFd);
    }
};

Keyboards::Keyboards(QString streamDirectory, QObject* parent)
    : QObject(parent)
    , m_streamDirectory(std::move(streamDirectory))
{
}

Keyboards::~Keyboards()
{
    m_keyboards.clear();
    udev_monitor_unref(m_hotplug);
    udev_unref(m_udev);
}

void Keyboards::start()
{
    if (!m_streamDirectory.isEmpty()) {
        m_streamWatcher = new QFileSystemWatcher(this);
        connect(
            m_streamWatcher, &QFileSystemWatcher::directoryChanged, this, &Keyboards::scanStreams);
        scanStreams();
        return;
    }
    startUdev();
}

QStringList Keyboards::seats() const
{
    QSet<QString> seats;
    for (const auto& keyboard : m_keyboards)
        seats.insert(keyboard->seat);
    return seats.values();
}

void Keyboards::startUdev()
{
    // Hot-plug first, so that nothing plugged in while we scan is missed.
    m_udev = udev_new();
    if (m_udev)
        m_hotplug = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_hotplug
        && udev_monitor_filter_add_match_subsystem_devtype(m_hotplug, "input", nullptr) >= 0
        && udev_monitor_enable_receiving(m_hotplug) >= 0) {
        m_hotplugNotifier
            = new QSocketNotifier(udev_monitor_get_fd(m_hotplug), QSocketNotifier::Read, this);
        connect(m_hotplugNotifier, &QSocketNotifier::activated, this, &Keyboards::readHotplug);
    } else {
        qCWarning(lcKeyCount, "No udev monitor: keyboards plugged in later will not be counted");
    }
    if (m_udev)
        scanUdev();
    if (m_keyboards.empty())
        qCInfo(lcKeyCount, "No keyboard yet");
}

void Keyboards::scanUdev()
{
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        const char* node = device ? udev_device_get_devnode(device) : nullptr;
        if (node && qstrncmp(node, "/dev/input/event", 16) == 0) {
            auto keyboard = std::make_unique<Keyboard>();
            keyboard->path = QString::fromLocal8Bit(node);
            keyboard->seat = seatOf(device);
            addKeyboard(std::move(keyboard));
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
}

void Keyboards::readHotplug()
{
    while (udev_device* device = udev_monitor_receive_device(m_hotplug)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (node && action && qstrncmp(node, "/dev/input/event", 16) == 0) {
            const QString path = QString::fromLocal8Bit(node);
            if (qstrcmp(action, "add") == 0 || qstrcmp(action, "change") == 0) {
                auto keyboard = std::make_unique<Keyboard>();
                keyboard->path = path;
                keyboard->seat = seatOf(device);
                addKeyboard(std::move(keyboard));
            } else if (qstrcmp(action, "remove") == 0) {
                drop(path);
            }
        }
        udev_device_unref(device);
    }
}

void Keyboards::scanStreams()
{
    const QDir root(m_streamDirectory);
    m_streamWatcher->addPath(root.path());
    for (const QString& seat : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir seatDir(root.filePath(seat));
        m_streamWatcher->addPath(seatDir.path());
        for (const QString& name : seatDir.entryList({ u"event*"_s }, QDir::System | QDir::Files)) {
            auto keyboard = std::make_unique<Keyboard>();
            keyboard->path = seatDir.filePath(name);
            keyboard->seat = seat;
            addKeyboard(std::move(keyboard));
        }
    }
}

void Keyboards::addKeyboard(std::unique_ptr<Keyboard> keyboard)
{
    const QString& path = keyboard->path;
    if (std::any_of(m_keyboards.begin(), m_keyboards.end(),
            [&path](const auto& known) { return known->path == path; }))
        return;
    QString name;
    if (m_streamDirectory.isEmpty()) {
        keyboard->device = EvdevKeyboardDevice::open(path);
        if (!keyboard->device.device)
            return; // not a keyboard
        name = QString::fromUtf8(libevdev_get_name(keyboard->device.device));
    } else {
        keyboard->streamFd
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (keyboard->streamFd < 0)
            return;
        name = u"stream"_s;
    }
    keyboard->notifier = new QSocketNotifier(keyboard->fd(), QSocketNotifier::Read, this);
    Keyboard* raw = keyboard.get();
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { read(raw); });
    qCInfo(lcKeyCount, "Keyboard %s (%s) on %s", qPrintable(path), qPrintable(name),
        qPrintable(raw->seat));
    const bool newSeat = !seats().contains(raw->seat);
    m_keyboards.push_back(std::move(keyboard));
    if (newSeat)
        Q_EMIT seatAdded(raw->seat);
}

void Keyboards::drop(const QString& path)
{
    const auto before = m_keyboards.size();
    std::erase_if(m_keyboards, [&path](const auto& keyboard) { return keyboard->path == path; });
    if (m_keyboards.size() != before)
        qCInfo(lcKeyCount, "Keyboard %s went away", qPrintable(path));
}

void Keyboards::read(Keyboard* keyboard)
{
    quint64 count = 0;
    bool gone = false;
    if (keyboard->device.device) {
        gone = !keyboard->device.drain(count);
    } else {
        const int fd = keyboard->streamFd;
        gone = EvdevKeyDecoder::drain(
                   [fd](unsigned int, input_event& event) { return nextStreamEvent(fd, event); },
                   count)
            == EvdevKeyDecoder::DrainResult::DeviceGone;
    }
    const QString seat = keyboard->seat;
    if (gone)
        drop(QString(keyboard->path)); // keyboard is gone from here on
    if (count > 0)
        Q_EMIT keyDowns(seat, count);
}
