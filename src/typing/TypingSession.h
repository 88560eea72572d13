// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"
#include "platform/input/KeyEventMonitor.h"
#include "typing/MonitorError.h"
#include "typing/SyncStatus.h"
#include "typing/TypingRecord.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class Debouncer;
class FirestoreService;
class RecordStore;
class RecordSync;
class SystemActivity;

// The counting core of the process: one key-down handler, one record store,
// one sync with its debounce, one set of system-activity observers. Every view
// that shows a count holds a KeyboardMonitor over the same session, so each
// key-down is counted, stored and scheduled once however many views look.
// A key-down goes: the handler -> recordKeystroke -> RecordStore (count, then
// save) -> currentRecordChanged -> scheduleSync -> RecordSync (debounce, then
// the cloud write). SystemActivity turns sleep, wake, lock and unlock into
// handleSuspend and handleResume. Main thread only; running once constructed.
class TypingSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypingSession)

public:
    explicit TypingSession(
        std::shared_ptr<FirestoreService> firestoreService, QObject* parent = nullptr);
    // Stores what was counted and starts the last cloud write.
    ~TypingSession() override;

    // The session of this process while one lives; else a new one, with
    // service (none: no cloud writes) or a service of its own.
    static std::shared_ptr<TypingSession> shared(std::shared_ptr<FirestoreService> service);
    static std::shared_ptr<TypingSession> shared();

    const TypingRecord& currentRecord() const;
    bool isMonitoring() const { return m_isMonitoring; }
    SyncStatus syncStatus() const;
    const std::optional<MonitorError>& error() const;
    QDateTime lastActiveDate() const { return m_lastActiveDate; }
    Debouncer& syncDebouncer();
    RecordStore& recordStore() const { return *m_records; }
    RecordSync& recordSync() const { return *m_sync; }
    SystemActivity& systemActivity() const { return *m_activity; }

    void startMonitoring();
    void stopMonitoring();
    void recordKeystroke();
    void checkDateChange(const QDateTime& lastSuspend);
    void startNewDay();
    void saveCurrentRecord();
    std::optional<TypingRecord> loadRecord(const QString& key) const;
    void loadTodayRecord();

Q_SIGNALS:
    void currentRecordChanged();
    void isMonitoringChanged();
    void syncStatusChanged();
    void errorChanged();

private:
    void setMonitoring(bool monitoring);
    void registerAccountStateListener();
    void scheduleSync();
    void cancelPendingSync();
    void syncNow();
    void handleSuspend();
    void handleResume();

    RecordStore* m_records;
    RecordSync* m_sync;
    SystemActivity* m_activity;
    bool m_isMonitoring = false;
    // The monitor the handler went to, so it is removed from the same one.
    KeyEventMonitor* m_keyEventMonitor = nullptr;
    std::optional<KeyEventMonitor::Token> m_eventMonitor;
    QDateTime m_lastActiveDate;
};
