// SPDX-License-Identifier: GPL-3.0-or-later
// Construction, counting and the day's lifecycle of the counting core; the
// store, the sync and the system activity are its parts.
#include "typing/TypingSession.h"

#include "base/Calendar.h"
#include "base/Clock.h"
#include "cloud/FirestoreService.h"
#include "cloud/identity/IdentityClient.h"
#include "typing/Debouncer.h"
#include "typing/RecordStore.h"
#include "typing/RecordSync.h"
#include "typing/SystemActivity.h"

namespace {

// Main thread only, like the session.
std::weak_ptr<TypingSession>& running()
{
    // Weak, so this slot keeps no session alive: after the last holder lets go, lock gives null
    // and shared makes a new one.
    static std::weak_ptr<TypingSession> session;
    return session;
}

} // namespace

// Members are initialised in the order the header declares them. The sync takes the store and the
// activity takes the sync, so moving one of these declarations could hand on a pointer not yet
// set.
TypingSession::TypingSession(std::shared_ptr<FirestoreService> firestoreService, QObject* parent)
    : QObject(parent)
    , m_records(new RecordStore(this))
    , m_sync(new RecordSync(std::move(firestoreService), *m_records, this))
    , m_activity(new SystemActivity(*m_sync, this))
    , m_lastActiveDate(Clock::current().now())
{
    // Connected before anything is loaded or observed, so no later signal of the parts is missed.
    connect(m_records, &RecordStore::recordChanged, this, &TypingSession::currentRecordChanged);
    connect(m_sync, &RecordSync::statusChanged, this, &TypingSession::syncStatusChanged);
    connect(m_sync, &RecordSync::errorChanged, this, &TypingSession::errorChanged);
    connect(m_activity, &SystemActivity::suspend, this, &TypingSession::handleSuspend);
    connect(m_activity, &SystemActivity::resume, this, &TypingSession::handleResume);
    registerAccountStateListener();
    // Loaded before the key handler goes in, so the first key-down adds to today's record.
    loadTodayRecord();
    m_activity->registerObservers();
    startMonitoring();
}

TypingSession::~TypingSession()
{
    // Counting stops first, so the record no longer changes while it is stored and written. The
    // pending sync can go, as writeFinal below carries the current record. The parts are children
    // of this object and still live here; QObject's destructor deletes them afterwards.
    stopMonitoring();
    cancelPendingSync();
    m_activity->removeObservers();
    m_records->saveBeforeExit();
    m_sync->writeFinal(currentRecord());
}

std::shared_ptr<TypingSession> TypingSession::shared(std::shared_ptr<FirestoreService> service)
{
    // While a session lives, the service passed in is not used.
    if (std::shared_ptr<TypingSession> session = running().lock())
        return session;
    auto session = std::make_shared<TypingSession>(std::move(service));
    running() = session;
    return session;
}

std::shared_ptr<TypingSession> TypingSession::shared()
{
    if (std::shared_ptr<TypingSession> session = running().lock())
        return session;
    return shared(std::make_shared<FirestoreService>());
}

const TypingRecord& TypingSession::currentRecord() const
{
    return m_records->record();
}

SyncStatus TypingSession::syncStatus() const
{
    return m_sync->status();
}

const std::optional<MonitorError>& TypingSession::error() const
{
    return m_sync->error();
}

Debouncer& TypingSession::syncDebouncer()
{
    return m_sync->debouncer();
}

void TypingSession::startMonitoring()
{
    // A start while the handler is in place must not install a second one, or each key-down would
    // count twice.
    if (!m_eventMonitor) {
        m_keyEventMonitor = &KeyEventMonitor::current();
        m_eventMonitor = m_keyEventMonitor->install([session = QPointer(this)] {
            if (!session)
                return;
            session->recordKeystroke();
            session->scheduleSync();
        });
    }
    // On even without a token: the next start (at the next resume) tries again.
    setMonitoring(true);
}

void TypingSession::stopMonitoring()
{
    // The token and its monitor are set together, so a held token means the pointer is valid.
    // Resetting it lets a second stop, such as sleep after a screen lock, pass without effect.
    if (m_eventMonitor) {
        m_keyEventMonitor->remove(*m_eventMonitor);
        m_eventMonitor.reset();
    }
    setMonitoring(false);
}

void TypingSession::recordKeystroke()
{
    m_records->countKeystroke(Calendar::current().hour(Clock::current().now()));
}

void TypingSession::checkDateChange(const QDateTime& lastSuspend)
{
    const Calendar& calendar = Calendar::current();
    const QDateTime now = Clock::current().now();
    // The sync must come before startNewDay, as syncNow sends whatever record is current.
    if (!calendar.isSameDay(lastSuspend, now)) {
        cancelPendingSync();
        syncNow(); // the record of the day that ended
        startNewDay();
    }
    // Tested apart from the day. From 22:50 to 07:10 the next day both blocks run, writing the
    // ended day and then the new one; from 09:50 to 10:05 only this one runs; from 09:10 to 09:40
    // neither does.
    if (calendar.hour(lastSuspend) != calendar.hour(now)) {
        cancelPendingSync();
        syncNow();
    }
}

void TypingSession::startNewDay()
{
    m_records->startNewDay();
}

void TypingSession::saveCurrentRecord()
{
    m_records->save();
}

std::optional<TypingRecord> TypingSession::loadRecord(const QString& key) const
{
    return m_records->load(key).toOptional();
}

void TypingSession::loadTodayRecord()
{
    m_records->loadToday();
}

void TypingSession::setMonitoring(bool monitoring)
{
    // Repeated starts and stops give no signal.
    if (m_isMonitoring == monitoring)
        return;
    m_isMonitoring = monitoring;
    Q_EMIT isMonitoringChanged();
}

void TypingSession::registerAccountStateListener()
{
    IdentityClient::current().addAccountStateListener(
        this, [session = QPointer(this)](const std::optional<AuthUser>& user) {
            if (TypingSession* live = session.data(); live && live->m_sync)
                live->m_sync->setAccount(user);
        });
}

void TypingSession::scheduleSync()
{
    // The record is read when the delayed call runs, not here, so one write carries the keys
    // counted in the meantime.
    m_sync->schedule([session = QPointer(this)] {
        if (session)
            session->syncNow();
    });
}

void TypingSession::cancelPendingSync()
{
    m_sync->cancelPending();
}

void TypingSession::syncNow()
{
    m_sync->writeNow(currentRecord());
}

void TypingSession::handleSuspend()
{
    // Kept for handleResume; if sleep follows a lock, the later moment replaces the earlier.
    m_lastActiveDate = Clock::current().now();
    cancelPendingSync();
    syncNow();
    stopMonitoring();
}

void TypingSession::handleResume()
{
    // Done before the handler returns, so the first key-down after midnight goes to the new day's
    // record.
    checkDateChange(m_lastActiveDate);
    startMonitoring();
}
