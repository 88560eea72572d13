// SPDX-License-Identifier: GPL-3.0-or-later
// Construction, counting and the day's lifecycle of the keyboard monitor;
// the store, the sync and the system activity are its parts.
#include "typing/KeyboardMonitor.h"

#include "base/Calendar.h"
#include "base/Clock.h"
#include "cloud/identity/IdentityClient.h"
#include "typing/Debouncer.h"
#include "typing/RecordStore.h"
#include "typing/RecordSync.h"
#include "typing/SystemActivity.h"

KeyboardMonitor::KeyboardMonitor(
    std::shared_ptr<FirestoreService> firestoreService, QObject* parent)
    : QObject(parent)
    , m_records(new RecordStore(this))
    , m_sync(new RecordSync(std::move(firestoreService), *m_records, this))
    , m_activity(new SystemActivity(*m_sync, this))
    , m_lastActiveDate(Clock::current().now())
{
    connect(m_records, &RecordStore::recordChanged, this, &KeyboardMonitor::currentRecordChanged);
    connect(m_sync, &RecordSync::statusChanged, this, &KeyboardMonitor::syncStatusChanged);
    connect(m_sync, &RecordSync::errorChanged, this, &KeyboardMonitor::errorChanged);
    connect(m_activity, &SystemActivity::suspend, this, &KeyboardMonitor::handleSuspend);
    connect(m_activity, &SystemActivity::resume, this, &KeyboardMonitor::handleResume);
    registerAccountStateListener();
    loadTodayRecord();
    registerSystemObservers();
    startMonitoring();
}

KeyboardMonitor::~KeyboardMonitor()
{
    stopMonitoring();
    cancelPendingSync();
    m_activity->removeObservers();
    m_records->saveBeforeExit();
    m_sync->writeFinal(currentRecord());
}

const TypingRecord& KeyboardMonitor::currentRecord() const
{
    return m_records->record();
}

SyncStatus KeyboardMonitor::syncStatus() const
{
    return m_sync->status();
}

const std::optional<MonitorError>& KeyboardMonitor::error() const
{
    return m_sync->error();
}

Debouncer& KeyboardMonitor::syncDebouncer()
{
    return m_sync->debouncer();
}

std::optional<QString> KeyboardMonitor::documentPath(const QString& uid, const TypingRecord& record)
{
    return RecordSync::documentPath(uid, record);
}

TypingRecord KeyboardMonitor::mergeRecords(
    const TypingRecord& local, const std::optional<TypingRecord>& cloud)
{
    return RecordSync::mergeRecords(local, cloud);
}

QString KeyboardMonitor::storageKey(const QString& deviceId, const QString& dateKey)
{
    return RecordStore::storageKey(deviceId, dateKey);
}

QString KeyboardMonitor::storageKey(const TypingRecord& record)
{
    return RecordStore::storageKey(record);
}

void KeyboardMonitor::startMonitoring()
{
    if (!m_eventMonitor) {
        m_keyEventMonitor = &KeyEventMonitor::current();
        m_eventMonitor = m_keyEventMonitor->install([monitor = QPointer(this)] {
            if (!monitor)
                return;
            monitor->recordKeystroke();
            monitor->scheduleSync();
        });
    }
    // On even without a token: the next start (at the next resume) tries again.
    setMonitoring(true);
}

void KeyboardMonitor::stopMonitoring()
{
    if (m_eventMonitor) {
        m_keyEventMonitor->remove(*m_eventMonitor);
        m_eventMonitor.reset();
    }
    setMonitoring(false);
}

void KeyboardMonitor::recordKeystroke()
{
    m_records->countKeystroke(Calendar::current().hour(Clock::current().now()));
}

void KeyboardMonitor::checkDateChange(const QDateTime& lastSuspend)
{
    const Calendar& calendar = Calendar::current();
    const QDateTime now = Clock::current().now();
    if (!calendar.isSameDay(lastSuspend, now)) {
        cancelPendingSync();
        syncNow(); // the record of the day that ended
        startNewDay();
    }
    if (calendar.hour(lastSuspend) != calendar.hour(now)) {
        cancelPendingSync();
        syncNow();
    }
}

void KeyboardMonitor::startNewDay()
{
    m_records->startNewDay();
}

void KeyboardMonitor::saveCurrentRecord()
{
    m_records->save();
}

std::optional<TypingRecord> KeyboardMonitor::loadRecord(const QString& key) const
{
    return m_records->load(key).toOptional();
}

void KeyboardMonitor::loadTodayRecord()
{
    m_records->loadToday();
}

void KeyboardMonitor::setMonitoring(bool monitoring)
{
    if (m_isMonitoring == monitoring)
        return;
    m_isMonitoring = monitoring;
    Q_EMIT isMonitoringChanged();
}

void KeyboardMonitor::registerAccountStateListener()
{
    IdentityClient::current().addAccountStateListener(
        this, [monitor = QPointer(this)](const std::optional<AuthUser>& user) {
            if (monitor)
                monitor->accountStateChanged(user);
        });
}

void KeyboardMonitor::accountStateChanged(const std::optional<AuthUser>& user)
{
    m_sync->setAccount(user);
}

void KeyboardMonitor::scheduleSync()
{
    m_sync->schedule([monitor = QPointer(this)] {
        if (monitor)
            monitor->syncNow();
    });
}

void KeyboardMonitor::cancelPendingSync()
{
    m_sync->cancelPending();
}

void KeyboardMonitor::syncNow()
{
    m_sync->writeNow(currentRecord());
}

void KeyboardMonitor::registerSystemObservers()
{
    m_activity->registerObservers();
}

void KeyboardMonitor::handleSuspend()
{
    m_lastActiveDate = Clock::current().now();
    cancelPendingSync();
    syncNow();
    stopMonitoring();
}

void KeyboardMonitor::handleResume()
{
    checkDateChange(m_lastActiveDate);
    startMonitoring();
}
