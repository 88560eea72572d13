// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/KeyboardMonitor.h"

#include "typing/RecordStore.h"
#include "typing/RecordSync.h"
#include "typing/TypingSession.h"

// Passes reads, commands and change signals between a view and a shared typing session, keeping no
// typing state of its own. This constructor obtains the session and delegates to the one taking
// Over, which stores it and relays its four signals. The static helpers go to RecordSync and
// RecordStore instead and need no session.
KeyboardMonitor::KeyboardMonitor(
    std::shared_ptr<FirestoreService> firestoreService, QObject* parent)
    : KeyboardMonitor(Over { TypingSession::shared(std::move(firestoreService)) }, parent)
{
}

// over.session must not be null: it is used here and by the forwarding methods without a check.
KeyboardMonitor::KeyboardMonitor(Over over, QObject* parent)
    : QObject(parent)
    , m_session(std::move(over.session))
{
    TypingSession* core = m_session.get();
    // Signals are connected to signals, so views can bind to this handle alone. Qt drops the
    // connections when either side is destroyed, so one handle can go while others keep the
    // session.
    connect(
        core, &TypingSession::currentRecordChanged, this, &KeyboardMonitor::currentRecordChanged);
    connect(core, &TypingSession::isMonitoringChanged, this, &KeyboardMonitor::isMonitoringChanged);
    connect(core, &TypingSession::syncStatusChanged, this, &KeyboardMonitor::syncStatusChanged);
    connect(core, &TypingSession::errorChanged, this, &KeyboardMonitor::errorChanged);
}

KeyboardMonitor::~KeyboardMonitor() = default;

// The reference leads into the session; copy the record to keep it longer than the session lives.
const TypingRecord& KeyboardMonitor::currentRecord() const
{
    return m_session->currentRecord();
}

bool KeyboardMonitor::isMonitoring() const
{
    return m_session->isMonitoring();
}

SyncStatus KeyboardMonitor::syncStatus() const
{
    return m_session->syncStatus();
}

const std::optional<MonitorError>& KeyboardMonitor::error() const
{
    return m_session->error();
}

QDateTime KeyboardMonitor::lastActiveDate() const
{
    return m_session->lastActiveDate();
}

Debouncer& KeyboardMonitor::syncDebouncer()
{
    return m_session->syncDebouncer();
}

// const covers only the handle: the store returned can still be changed through it.
RecordStore& KeyboardMonitor::recordStore() const
{
    return m_session->recordStore();
}

RecordSync& KeyboardMonitor::recordSync() const
{
    return m_session->recordSync();
}

SystemActivity& KeyboardMonitor::systemActivity() const
{
    return m_session->systemActivity();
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

// Acts on the shared session, so counting starts for every handle over it.
void KeyboardMonitor::startMonitoring()
{
    m_session->startMonitoring();
}

// Counting stops for the other handles over the same session too.
void KeyboardMonitor::stopMonitoring()
{
    m_session->stopMonitoring();
}

// Goes straight to the session, with no check of isMonitoring() here.
void KeyboardMonitor::recordKeystroke()
{
    m_session->recordKeystroke();
}

// The caller supplies the suspend time; lastActiveDate() is not consulted here.
void KeyboardMonitor::checkDateChange(const QDateTime& lastSuspend)
{
    m_session->checkDateChange(lastSuspend);
}

void KeyboardMonitor::startNewDay()
{
    m_session->startNewDay();
}

void KeyboardMonitor::saveCurrentRecord()
{
    m_session->saveCurrentRecord();
}

// The record is returned by value, so changing it alters neither the stored nor the current one.
std::optional<TypingRecord> KeyboardMonitor::loadRecord(const QString& key) const
{
    return m_session->loadRecord(key);
}

// Returns nothing; read the result from currentRecord().
void KeyboardMonitor::loadTodayRecord()
{
    m_session->loadTodayRecord();
}
