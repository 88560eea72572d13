// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ServiceKeyEventMonitor.h"

#include "KeyCountProxy.h"
#include "platform/input/OwnWindowFocus.h"
#include "platform/linux/InputLog.h"
#include "platform/linux/KeyCountNames.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Bus activation starts the service first.
constexpr auto CallTimeout = 10s;
// Counted from the end of a failed attempt, since the timer is single-shot and started again only
// after subscribe returns.
constexpr auto RetryInterval = 5s;

// Read each time: the library behind QtDBus keeps the first it saw.
QDBusConnection connectSystemBus(const QString& name)
{
    const QString address = qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")
        ? u"unix:path=/run/dbus/system_bus_socket"_s
        : qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return QDBusConnection::connectToBus(address, name);
}

// The service on bus; a call waits for its answer for CallTimeout at most.
std::unique_ptr<KeyCountProxy> keyCountService(const QDBusConnection& bus)
{
    // Callers use the proxy as a temporary: it lives to the end of the full expression, and
    // answered does its waiting inside that expression.
    auto service
        = std::make_unique<KeyCountProxy>(KeyCountNames::service, KeyCountNames::path, bus);
    service->setTimeout(int(std::chrono::milliseconds(CallTimeout).count()));
    return service;
}

// Blocks the calling thread until the reply or an error, such as the timeout, is there.
template <typename Reply> Reply answered(Reply reply)
{
    reply.waitForFinished();
    return reply;
}

// Sorts a failed call into a state and a reason. The connection is checked first, because without
// a bus the error says nothing about the service. Only AccessDenied counts as Refused; a call that
// times out, for example, ends as Absent with the error's message appended.
KeyServiceAccess failure(const QDBusConnection& bus, const QDBusError& error)
{
    if (!bus.isConnected())
        return { KeyServiceAccess::State::Absent, u"No system bus"_s };
    if (error.name() == u"org.freedesktop.DBus.Error.ServiceUnknown"_s)
        return { KeyServiceAccess::State::Absent, u"The key count service is not installed"_s };
    if (error.name() == u"org.freedesktop.DBus.Error.AccessDenied"_s)
        return { KeyServiceAccess::State::Refused, error.message() };
    return { KeyServiceAccess::State::Absent,
        u"The key count service does not answer: "_s + error.message() };
}

} // namespace

ServiceKeyEventMonitor::ServiceKeyEventMonitor(QObject* parent)
    : KeyEventMonitor(parent)
{
    m_retry.setInterval(RetryInterval);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // A subscription may have been made while the timer ran; a second one would overwrite m_fd
        // and leak the first descriptor. Retrying ends by itself once no handler is left.
        if (handlerCount() > 0 && m_fd < 0 && !subscribe())
            m_retry.start();
    });
}

ServiceKeyEventMonitor::~ServiceKeyEventMonitor()
{
    unsubscribe();
}

KeyServiceAccess ServiceKeyEventMonitor::access()
{
    // A connection of its own: the question is about the bus as it is now.
    const QString name = u"tallyra-key-count-access"_s;
    KeyServiceAccess answer;
    {
        // The inner block drops bus and reply before disconnectFromBus, as Qt keeps a connection
        // open while objects still refer to it.
        const QDBusConnection bus = connectSystemBus(name);
        const QDBusPendingReply<bool, QString> reply
            = answered(keyCountService(bus)->CanSubscribe());
        if (!reply.isValid())
            answer = failure(bus, reply.error());
        else if (reply.argumentAt<0>())
            answer = { KeyServiceAccess::State::Granted, {} };
        else
            answer = { KeyServiceAccess::State::Refused, reply.argumentAt<1>() };
    }
    QDBusConnection::disconnectFromBus(name);
    return answer;
}

bool ServiceKeyEventMonitor::startDelivering()
{
    // An open descriptor means already subscribed, so repeated starts keep the one subscription.
    return m_fd >= 0 || subscribe();
}

void ServiceKeyEventMonitor::stopDelivering()
{
    unsubscribe();
}

bool ServiceKeyEventMonitor::canSeeKeyDowns() const
{
    // Without a subscription this asks the service and can block for as long as CallTimeout.
    return m_fd >= 0 || access().granted();
}

bool ServiceKeyEventMonitor::subscribe()
{
    static int connections = 0;
    // connectToBus returns the existing connection for a name already in use, so each attempt
    // takes a fresh number.
    m_connectionName = u"tallyra-key-count-%1"_s.arg(++connections);
    QDBusConnection bus = connectSystemBus(m_connectionName);
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply
        = answered(keyCountService(bus)->Subscribe());
    // A failed reply and an invalid descriptor both become -1 and share the failure path.
    const int handed = reply.isValid() ? reply.value().fileDescriptor() : -1;
    if (handed < 0) {
        qCWarning(lcInput, "The key count service gives no counts: %s",
            qPrintable(failure(bus, reply.error()).reason));
        QDBusConnection::disconnectFromBus(m_connectionName);
        return false;
    }
    // The reply closes its own descriptor when it is destroyed, so a duplicate is kept, one that
    // child processes do not inherit across exec. It is made non-blocking because unsubscribe
    // reads it even when nothing is waiting.
    m_fd = ::fcntl(handed, F_DUPFD_CLOEXEC, 0);
    ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServiceKeyEventMonitor::read);
    m_watcher = new QDBusServiceWatcher(
        KeyCountNames::service, bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
        &ServiceKeyEventMonitor::serviceLeft);
    qCInfo(lcInput, "Counting key-downs through the key count service");
    return true;
}

void ServiceKeyEventMonitor::unsubscribe()
{
    // Makes repeated calls harmless: the destructor, stopDelivering and serviceLeft may each come
    // after the subscription has ended.
    if (m_fd < 0)
        return;
    read(); // what the service sent before we leave
    delete m_watcher;
    m_watcher = nullptr;
    // Disabled before the close so that it never watches a closed or reused descriptor number.
    // Deletion is deferred because a handler reached from its activated signal may have led here.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void ServiceKeyEventMonitor::read()
{
    quint64 keyDowns = 0;
    // A count is exactly eight bytes. With nothing waiting, the read returns -1, which is not
    // eight, and nothing is delivered.
    if (::read(m_fd, &keyDowns, sizeof keyDowns) != sizeof keyDowns || keyDowns == 0)
        return;
    // The count is already consumed here, so key-downs read while our own window has focus are
    // dropped, not delivered later.
    if (!OwnWindowFocus::current().hasFocus())
        deliver(keyDowns);
}

void ServiceKeyEventMonitor::serviceLeft()
{
    qCInfo(lcInput, "The key count service went away; subscribing again");
    // Later: this runs inside the watcher's own signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Must come before subscribe: it reads the last counts and releases the old
            // descriptor, notifier and connection, whose members subscribe then overwrites.
            // Handlers may have gone before this queued call runs, hence the check that follows.
            unsubscribe();
            if (handlerCount() > 0 && !subscribe())
                m_retry.start();
        },
        Qt::QueuedConnection);
}
