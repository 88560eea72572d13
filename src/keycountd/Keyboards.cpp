// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/Keyboards.h"

#include "keycountd/ServiceLog.h"
#include "platform/linux/EvdevKeyDecoder.h"
#include "platform/linux/EvdevKeyboardDevice.h"
#include "platform/linux/UdevInputWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One raw input_event from a stream keyboard, answered as libevdev would.
int nextStreamEvent(int fd, input_event& event)
{
    const ssize_t n = ::read(fd, &event, sizeof event);
    if (n == sizeof event)
        return LIBEVDEV_READ_STATUS_SUCCESS;
    // Zero bytes mean that no writer has the FIFO open, which is reported as a device that went
    // away.
    if (n == 0)
        return -ENODEV;
    // An empty FIFO gives -EAGAIN, as libevdev does when no event is queued; a record cut short
    // becomes -EIO.
    return n < 0 ? -errno : -EIO;
}

} // namespace

// One open keyboard, using either device or streamFd; device.device tells which. It owns the
// descriptor, so erasing it from m_keyboards, or giving it up halfway through addKeyboard(), also
// closes it.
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
        // Closed only once the notifier is disabled, which would otherwise watch a descriptor
        // number the system may already have given to another file.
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
    // ~Keyboard() uses the notifiers, which are children of this object, so the keyboards must go
    // before QObject's destructor deletes them.
    m_keyboards.clear();
}

// Connect to the signals before calling this: keyboards already present are added, and seatAdded
// is emitted for their seats, before it returns.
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

void Keyboards::readAll()
{
    // A keyboard read may drop itself, never another.
    std::vector<Keyboard*> now;
    // The pointers are collected first because read() can erase from m_keyboards, which would
    // invalidate an iterator over it.
    for (const auto& keyboard : m_keyboards)
        now.push_back(keyboard.get());
    for (Keyboard* keyboard : now)
        read(keyboard);
}

void Keyboards::startUdev()
{
    const auto add = [this](const QString& path, const QString& seat) {
        auto keyboard = std::make_unique<Keyboard>();
        keyboard->path = path;
        keyboard->seat = seat;
        addKeyboard(std::move(keyboard));
    };
    m_hotplug = new UdevInputWatcher(u"/dev/input"_s, this);
    connect(m_hotplug, &UdevInputWatcher::nodeAdded, this, add);
    connect(m_hotplug, &UdevInputWatcher::nodeRemoved, this, &Keyboards::drop);
    // Hot-plug first, so that nothing plugged in while we scan is missed.
    if (!m_hotplug->start())
        qCWarning(lcKeyCount, "No udev monitor: keyboards plugged in later will not be counted");
    // A node can be reported by both the monitor and this scan; addKeyboard() ignores a path it
    // already has.
    for (const UdevInputWatcher::Node& node : m_hotplug->present())
        add(node.path, node.seat);
    if (m_keyboards.empty())
        qCInfo(lcKeyCount, "No keyboard yet");
}

// Runs in full on each directory change. That is harmless, as paths already watched and keyboards
// already known are skipped.
void Keyboards::scanStreams()
{
    const QDir root(m_streamDirectory);
    // Watched before it is listed, so an entry created in between causes another scan.
    m_streamWatcher->addPath(root.path());
    for (const QString& seat : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir seatDir(root.filePath(seat));
        // QFileSystemWatcher does not look into subdirectories, so each seat's directory needs its
        // own watch for new FIFOs to be noticed.
        m_streamWatcher->addPath(seatDir.path());
        // QDir lists FIFOs as system files; with QDir::Files alone they would be left out.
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
        // O_NONBLOCK lets the open return although no writer is there yet, and lets reading stop
        // when the FIFO is empty.
        keyboard->streamFd
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (keyboard->streamFd < 0)
            return;
        name = u"stream"_s;
    }
    keyboard->notifier = new QSocketNotifier(keyboard->fd(), QSocketNotifier::Read, this);
    // Stays valid after the move below, since the vector holds pointers and the Keyboard itself
    // does not move. The lambda is not called after the Keyboard is gone, because ~Keyboard()
    // disables the notifier.
    Keyboard* raw = keyboard.get();
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { read(raw); });
    qCInfo(lcKeyCount, "Keyboard %s (%s) on %s", qPrintable(path), qPrintable(name),
        qPrintable(raw->seat));
    // Asked before the keyboard is added, or its seat would never look new. A seat that lost its
    // last keyboard counts as new again, so receivers must accept a repeated seatAdded.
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
    // drop() destroys the keyboard, so the seat is copied for the signal below and the path for
    // the comparison inside drop(). Keys counted before the device went away are still reported.
    const QString seat = keyboard->seat;
    if (gone)
        drop(QString(keyboard->path)); // keyboard is gone from here on
    if (count > 0)
        Q_EMIT keyDowns(seat, count);
}
