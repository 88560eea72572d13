// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/KeyCountService.h"

#include "base/StepResult.h"
#include "keycountd/Keyboards.h"
#include "keycountd/SeatSessions.h"
#include "keycountd/ServiceLog.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Counts travel from Keyboards::keyDowns to count(), which adds them to the pending sum of each
// subscriber whose uid is the seat's active user, and on to flush(), which writes the sums into
// the subscribers' eventfds when the batch timer fires. Subscribe() adds an entry to m_subscribers
// after admission(), and forget() removes it when the bus name goes. Every change of that list is
// followed by updateIdleTimer(), so idle() comes only after a full wait without subscribers. The
// descriptors in the list belong to this object.
KeyCountService::KeyCountService(QDBusConnection bus, Keyboards* keyboards, SeatSessions* seats,
    std::chrono::milliseconds idleExit, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_keyboards(keyboards)
    , m_seats(seats)
    , m_watcher(
          new QDBusServiceWatcher({}, m_bus, QDBusServiceWatcher::WatchForUnregistration, this))
{
    m_batch.setSingleShot(true);
    m_batch.setTimerType(Qt::PreciseTimer);
    connect(&m_batch, &QTimer::timeout, this, &KeyCountService::flush);
    m_idleExit.setSingleShot(true);
    m_idleExit.setInterval(idleExit);
    connect(&m_idleExit, &QTimer::timeout, this, &KeyCountService::idle);
    connect(m_keyboards, &Keyboards::keyDowns, this, &KeyCountService::count);
    // seatAdded comes with a seat's first keyboard and is not repeated for the next ones, so the
    // keyboards should be started after this connection exists.
    connect(m_keyboards, &Keyboards::seatAdded, m_seats, &SeatSessions::watch);
    // Has to run directly, while activeUser() still gives the previous user: keys not yet read are
    // then counted for the one who struck them.
    connect(m_seats, &SeatSessions::activeUserChanging, m_keyboards, &Keyboards::readAll);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &KeyCountService::forget);
}

KeyCountService::~KeyCountService()
{
    // Closes without writing, so sums still pending are lost unless flush() ran before.
    for (const Subscriber& subscriber : m_subscribers)
        ::close(subscriber.fd);
}

StepResult KeyCountService::admission(uint uid) const
{
    if (!m_seats->isActiveAnywhere(uid))
        return StepResult::failed(
            u"Key counts go only to the user of a seat's active session, and uid %1 has no "
            u"active session on any seat"_s.arg(uid));
    const auto all = m_subscribers.size();
    const auto ofUser = std::count_if(m_subscribers.begin(), m_subscribers.end(),
        [uid](const Subscriber& subscriber) { return subscriber.uid == uid; });
    // A user's ninth subscription is refused, and so is anyone's once there are 64.
    if (all >= MaxSubscribers || ofUser >= MaxSubscribersPerUser)
        return StepResult::failed(u"Too many subscriptions"_s);
    return StepResult::done();
}

bool KeyCountService::CanSubscribe(QString& reason)
{
    const uint uid = m_bus.interface()->serviceUid(message().service());
    // Asking again blocks on logind, so it is done only for a uid that would otherwise be refused.
    if (!m_seats->isActiveAnywhere(uid))
        m_seats->askAgain();
    const StepResult admitted = admission(uid);
    reason = admitted.error();
    return admitted.isDone();
}

QDBusUnixFileDescriptor KeyCountService::Subscribe()
{
    const QString name = message().service();
    const QDBusReply<uint> uid = m_bus.interface()->serviceUid(name);
    if (uid.isValid() && !m_seats->isActiveAnywhere(uid.value()))
        m_seats->askAgain(); // logind may not have answered at start
    const StepResult admitted = uid.isValid()
        ? admission(uid.value())
        : StepResult::failed(u"The caller's user is not known"_s);
    if (admitted.isFailed()) {
        qCInfo(lcKeyCount, "Refused %s (uid %u): %s", qPrintable(name), uid.value(),
            qPrintable(admitted.error()));
        sendErrorReply(QDBusError::AccessDenied, admitted.error());
        return {};
    }
    // Without EFD_SEMAPHORE a read takes the whole sum and resets it to zero. EFD_NONBLOCK makes a
    // write that would overflow the counter fail, where it would otherwise halt the service for
    // one idle reader.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        qCWarning(lcKeyCount, "No eventfd for %s: %s", qPrintable(name), strerror(errno));
        sendErrorReply(QDBusError::Failed, u"The service could not make a descriptor"_s);
        return {};
    }
    m_subscribers.push_back({ name, uid.value(), fd, 0 });
    m_watcher->addWatchedService(name);
    // A name that left before we watched it would never be forgotten.
    if (!m_bus.interface()->isServiceRegistered(name).value()) {
        forget(name);
        return {};
    }
    qCInfo(lcKeyCount, "Subscribed %s (uid %u)", qPrintable(name), uid.value());
    updateIdleTimer();
    QDBusUnixFileDescriptor handed(fd); // a copy
    return handed;
}

void KeyCountService::awaitSubscribers()
{
    updateIdleTimer();
}

void KeyCountService::count(const QString& seat, quint64 keyDowns)
{
    // Keys struck while the seat has no active user are discarded, not kept for the next one.
    const std::optional<uint> user = m_seats->activeUser(seat);
    if (!user)
        return;
    for (Subscriber& subscriber : m_subscribers) {
        if (subscriber.uid == *user)
            subscriber.pending += keyDowns;
    }
    // Every report is read as it comes: a keyboard's kernel buffer holds only
    // about ten keystrokes, fewer than a typing tool or a scanner sends in a tick.
    if (!m_batch.isActive())
        startBatch();
}

void KeyCountService::startBatch()
{
    using namespace std::chrono;
    // On the grid, the tick after next: a batch spans a whole tick, so the
    // release and the keys that follow go out with it.
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    // The delay is 101 to 200 ms. At 1,234,567 ms the remainder is 67, so the timer waits 133 ms
    // and fires at 1,234,700.
    m_batch.start(2 * BatchInterval - now % BatchInterval);
}

void KeyCountService::flush()
{
    bool left = false;
    for (Subscriber& subscriber : m_subscribers) {
        if (subscriber.pending == 0)
            continue;
        const quint64 sum = subscriber.pending;
        if (::write(subscriber.fd, &sum, sizeof sum) == sizeof sum)
            subscriber.pending = 0;
        else
            left = true; // full: the subscriber is not reading; try again later
    }
    // When flush() is called directly the batch timer may still be running, and that run then
    // serves as the retry.
    if (left && !m_batch.isActive())
        startBatch();
}

void KeyCountService::forget(const QString& name)
{
    const auto before = m_subscribers.size();
    // One name can hold several subscriptions, as each Subscribe() adds an entry; all of them go
    // together.
    std::erase_if(m_subscribers, [&name](const Subscriber& subscriber) {
        if (subscriber.name != name)
            return false;
        ::close(subscriber.fd);
        return true;
    });
    m_watcher->removeWatchedService(name);
    if (m_subscribers.size() != before)
        qCInfo(lcKeyCount, "Subscriber %s is gone", qPrintable(name));
    updateIdleTimer();
}

void KeyCountService::updateIdleTimer()
{
    // start() on a running timer begins the full wait again. A refused Subscribe() does not come
    // here, so it cannot prolong the wait.
    if (m_subscribers.empty())
        m_idleExit.start();
    else
        m_idleExit.stop();
}
