// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/X11KeyEventMonitor.h"

#include "platform/input/OwnWindowFocus.h"
#include "platform/linux/InputLog.h"
#include "platform/linux/ModifierKeys.h"
#include "platform/linux/X11RecordReader.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <chrono>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

bool hasRecord(Display* display)
{
    int major = 0;
    int minor = 0;
    return XRecordQueryVersion(display, &major, &minor) != 0;
}

enum KeycodeKind : unsigned char { Unknown = 0, Counts = 1, Modifier = 2 };

// Quiet this long after key-downs means a spell of typing has ended. Long
// enough that keys typed at the speed people type fall into one spell, so
// the round trip at its end comes once per spell and not once per key-down;
// short enough that a key-down the server still holds is counted no later
// than the panel would show it anyway.
constexpr std::chrono::milliseconds burstEndDelay { 500 };
// The end of a spell is moved on in steps of this, not at every key-down.
constexpr std::chrono::milliseconds burstEndStep { 100 };

// A read that finds this many key-downs waiting has fallen behind the
// server: the reader's thread takes the data connection over.
constexpr std::size_t behindKeyDowns = 4;
// A single key-down this long after the one before is typing at the speed
// people type, which the main thread keeps up with on its own.
constexpr std::chrono::milliseconds keptUpGap { 100 };

} // namespace

// The two connections RECORD needs: the data connection carries nothing but
// the recorded events, read by the main thread or, while key-downs come
// faster than it counts them, by the reader's thread; the control connection
// creates and ends the context and looks up the keyboard mapping.
class X11RecordSession final {
public:
    // Closing the data connection may still hand it recorded events.
    X11RecordReader reader;
    DisplayPtr control;
    DisplayPtr data;
    XRecordContext context = 0;
    bool enabled = false;

    ~X11RecordSession()
    {
        reader.stop();
        if (context == 0)
            return;
        if (enabled)
            XRecordDisableContext(control.get(), context);
        XRecordFreeContext(control.get(), context);
        XSync(control.get(), False);
    }
};

X11KeyEventMonitor::X11KeyEventMonitor(QObject* parent)
    : KeyEventMonitor(parent)
{
    m_burstEnd.setSingleShot(true);
    m_burstEnd.setInterval(burstEndDelay);
    connect(&m_burstEnd, &QTimer::timeout, this, &X11KeyEventMonitor::collectHeldEvents);
}

X11KeyEventMonitor::~X11KeyEventMonitor()
{
    stop();
}

bool X11KeyEventMonitor::isAvailable()
{
    const DisplayPtr display(XOpenDisplay(nullptr));
    return display && hasRecord(display.get());
}

bool X11KeyEventMonitor::startDelivering()
{
    return m_session || start();
}

void X11KeyEventMonitor::stopDelivering()
{
    stop();
}

bool X11KeyEventMonitor::canSeeKeyDowns() const
{
    return m_session != nullptr || isAvailable();
}

bool X11KeyEventMonitor::start()
{
    auto session = std::make_unique<X11RecordSession>();
    session->control.reset(XOpenDisplay(nullptr));
    if (!session->control) {
        qCWarning(
            lcInput, "Cannot open the X display \"%s\" to count key-downs", XDisplayName(nullptr));
        return false;
    }
    if (!hasRecord(session->control.get())) {
        qCWarning(lcInput,
            "The X display \"%s\" has no RECORD extension: key-downs cannot be counted",
            XDisplayName(nullptr));
        return false;
    }
    session->data.reset(XOpenDisplay(nullptr));
    if (!session->data)
        return false;

    XRecordRange* range = XRecordAllocRange();
    if (!range)
        return false;
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    session->context = XRecordCreateContext(session->control.get(), 0, &clients, 1, &range, 1);
    XFree(range);
    if (session->context == 0)
        return false;
    // The data connection must see the context the control connection made.
    XSync(session->control.get(), False);

    if (!XRecordEnableContextAsync(session->data.get(), session->context, &X11RecordReader::record,
            reinterpret_cast<XPointer>(&session->reader)))
        return false;
    session->enabled = true;
    XFlush(session->data.get());

    m_session = std::move(session);
    m_keycodeKinds.fill(Unknown);
    m_dataNotifier
        = new QSocketNotifier(ConnectionNumber(m_session->data.get()), QSocketNotifier::Read, this);
    connect(
        m_dataNotifier, &QSocketNotifier::activated, this, &X11KeyEventMonitor::readRecordedEvents);
    m_readyNotifier
        = new QSocketNotifier(m_session->reader.readyDescriptor(), QSocketNotifier::Read, this);
    connect(m_readyNotifier, &QSocketNotifier::activated, this,
        &X11KeyEventMonitor::readRecordedEvents);
    // A client that has not asked XKB for them hears of no mapping change
    // made through XKB (xmodmap, setxkbmap, layout switchers).
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(
            m_session->control.get(), &opcode, &eventBase, &errorBase, &major, &minor)) {
        constexpr unsigned int changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(m_session->control.get(), XkbUseCoreKbd, changes, changes);
    }
    m_controlNotifier = new QSocketNotifier(
        ConnectionNumber(m_session->control.get()), QSocketNotifier::Read, this);
    connect(m_controlNotifier, &QSocketNotifier::activated, this,
        &X11KeyEventMonitor::readControlEvents);
    readRecordedEvents();
    return true;
}

void X11KeyEventMonitor::stop()
{
    // Later: a handler may stop us inside the notifier's own activation.
    for (QSocketNotifier** notifier : { &m_dataNotifier, &m_readyNotifier, &m_controlNotifier }) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    m_burstEnd.stop();
    m_session.reset();
}

void X11KeyEventMonitor::readRecordedEvents()
{
    if (!m_session)
        return;
    X11RecordReader& reader = m_session->reader;
    // One round handles every complete reply that has arrived; the rest of
    // one cut off by the read wakes the notifier when it comes.
    if (!reader.isRunning())
        XRecordProcessReplies(m_session->data.get());
    const std::vector<unsigned char> pressed = reader.take();
    if (pressed.empty())
        return;
    followPace(pressed.size());
    m_lastRead.start();
    // Moved on at most once per step: keys at the speed people type then
    // leave it to fire once, at the end of the spell, and a burst does not
    // restart it per key-down.
    if (!m_burstEnd.isActive()
        || m_burstEnd.remainingTime() <= (burstEndDelay - burstEndStep).count())
        m_burstEnd.start(burstEndDelay);
    if (OwnWindowFocus::current().hasFocus())
        return;
    // A mapping change Xlib queued during an earlier lookup wakes no notifier.
    if (XEventsQueued(m_session->control.get(), QueuedAlready) > 0)
        readControlEvents();
    quint64 keyDowns = 0;
    for (const unsigned char keycode : pressed)
        keyDowns += isModifierKeycode(keycode) ? 0 : 1;
    deliver(keyDowns);
}

void X11KeyEventMonitor::followPace(std::size_t keyDowns)
{
    X11RecordReader& reader = m_session->reader;
    if (!reader.isRunning() && keyDowns >= behindKeyDowns) {
        m_dataNotifier->setEnabled(false);
        if (!reader.start(m_session->data.get()))
            m_dataNotifier->setEnabled(true);
    } else if (reader.isRunning() && keyDowns == 1
        && std::chrono::milliseconds(m_lastRead.elapsed()) >= keptUpGap) {
        readOnMainThread();
    }
}

void X11KeyEventMonitor::readOnMainThread()
{
    if (!m_session->reader.isRunning())
        return;
    m_session->reader.stop();
    // What came after the reader's last read wakes this notifier.
    m_dataNotifier->setEnabled(true);
}

void X11KeyEventMonitor::collectHeldEvents()
{
    if (!m_session)
        return;
    // The last read came at most a step after the timer was last moved.
    if (const auto quiet = std::chrono::milliseconds(m_lastRead.elapsed());
        quiet < burstEndDelay - burstEndStep) {
        m_burstEnd.start(burstEndDelay - quiet);
        return;
    }
    // The server sends recorded events only when it flushes output to some
    // client; after the last key of a burst nothing may make it do so, and
    // that key-down would wait for the next one. A round trip is output.
    readOnMainThread();
    Display* control = m_session->control.get();
    XSync(control, False);
    if (XEventsQueued(control, QueuedAlready) > 0)
        readControlEvents();
    readRecordedEvents();
}

void X11KeyEventMonitor::readControlEvents()
{
    if (!m_session)
        return;
    Display* display = m_session->control.get();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Mapping changes are all this connection listens to.
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
        m_keycodeKinds.fill(Unknown);
    }
}

bool X11KeyEventMonitor::isModifierKeycode(unsigned char keycode)
{
    unsigned char& kind = m_keycodeKinds[keycode];
    if (kind == Unknown) {
        int perKeycode = 0;
        KeySym* syms = XGetKeyboardMapping(m_session->control.get(), keycode, 1, &perKeycode);
        // The first keysym names the key; virtual modifier keycodes have
        // theirs only on the second level.
        KeySym sym = NoSymbol;
        for (int i = 0; syms && i < perKeycode && sym == NoSymbol; ++i)
            sym = syms[i];
        if (syms)
            XFree(syms);
        kind = ModifierKeys::isModifierKeysym(sym) ? Modifier : Counts;
    }
    return kind == Modifier;
}
