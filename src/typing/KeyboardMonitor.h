// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
class TypingSession;

// What a view observes of the typing subsystem: a handle over the process's
// TypingSession, which does the counting. Each view that shows a count owns
// one; all of them show the same record, status and error, and the session
// ends (storing the count and starting the last cloud write) when the last
// handle and the application let go of it.
class KeyboardMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(TypingRecord currentRecord READ currentRecord NOTIFY currentRecordChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(SyncStatus syncStatus READ syncStatus NOTIFY syncStatusChanged)
    Q_PROPERTY(std::optional<MonitorError> error READ error NOTIFY errorChanged)

public:
    // Over the running session, or a new one using firestoreService.
    explicit KeyboardMonitor(
        std::shared_ptr<FirestoreService> firestoreService, QObject* parent = nullptr);
    // Over session; the tag keeps a null service from reading as a session.
    struct Over {
        std::shared_ptr<TypingSession> session;
    };
    explicit KeyboardMonitor(Over over, QObject* parent = nullptr);
    ~KeyboardMonitor() override;
    Q_DISABLE_COPY_MOVE(KeyboardMonitor)

    TypingSession& session() const { return *m_session; }

    const TypingRecord& currentRecord() const;
    bool isMonitoring() const;
    SyncStatus syncStatus() const;
    // The last failure of the sync; it stays until the next one replaces it.
    const std::optional<MonitorError>& error() const;
    // The moment of the last sleep or screen lock (the session's start until then).
    QDateTime lastActiveDate() const;
    // The debounce of the regular write, 5 seconds after the last key-down
    // (at most 60 seconds while typing goes on).
    Debouncer& syncDebouncer();
    // The parts behind the front.
    RecordStore& recordStore() const;
    RecordSync& recordSync() const;
    SystemActivity& systemActivity() const;

    // The cloud document of a record for the account uid:
    // users/{uid}/typing_records/{deviceId}_{dateKey}, a "/" in the device id
    // written as "%2F" so that it stays one document; none for a uid that is
    // not a document id.
    static std::optional<QString> documentPath(const QString& uid, const TypingRecord& record);
    // The local record with every count raised to the cloud copy's; the
    // copy's missing hours count as zero, hours past 24 are dropped.
    static TypingRecord mergeRecords(
        const TypingRecord& local, const std::optional<TypingRecord>& cloud);

    // The store key of a device's record of a UTC date key.
    static QString storageKey(const QString& deviceId, const QString& dateKey);
    static QString storageKey(const TypingRecord& record);

    // Installs the global key-down handler unless one is installed; counting
    // is on afterwards even if the system refused the handler.
    void startMonitoring();
    // Removes the key-down handler if installed; counting is off afterwards.
    void stopMonitoring();
    // Counts one key-down into the current hour of the current record and saves it.
    void recordKeystroke();
    // On resume: starts a new day and/or syncs when the day or the clock hour
    // differs from that of the last suspend.
    void checkDateChange(const QDateTime& lastSuspend);
    // Moves counting to a new record of today and saves it; an already stored
    // record of the same key is counted on into, not replaced.
    void startNewDay();

    // Stores the current record under the key it was loaded from or made for.
    void saveCurrentRecord();
    // The stored record under key; none when absent, not decodable or unreadable.
    std::optional<TypingRecord> loadRecord(const QString& key) const;
    // Makes the stored record of today's key, if any, the current record.
    void loadTodayRecord();

Q_SIGNALS:
    void currentRecordChanged();
    void isMonitoringChanged();
    void syncStatusChanged();
    void errorChanged();

private:
    std::shared_ptr<TypingSession> m_session;
};
