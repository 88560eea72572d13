#pragma once

#include "platform/identity/AuthUser.h"
#include "platform/input/KeyEventMonitor.h"
#include "typing/MonitorError.h"
#include "typing/SyncStatus.h"
#include "typing/TypingRecord.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class Debouncer;
class FirestoreService;
class NotificationCenter;
class UserDefaults;

// Counts every key-down on the desktop into the current day's record, by day
// and local hour, and keeps the record in the user-defaults store after every
// key-down; copies records to the signed-in user's cloud documents and
// pauses while the machine sleeps or the screen is locked. Lives on the main
// thread; fully running once constructed.
class KeyboardMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(TypingRecord currentRecord READ currentRecord NOTIFY currentRecordChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(SyncStatus syncStatus READ syncStatus NOTIFY syncStatusChanged)
    Q_PROPERTY(std::optional<MonitorError> error READ error NOTIFY errorChanged)

public:
    explicit KeyboardMonitor(
        std::shared_ptr<FirestoreService> firestoreService, QObject* parent = nullptr);
    ~KeyboardMonitor() override;
    Q_DISABLE_COPY_MOVE(KeyboardMonitor)

    const TypingRecord& currentRecord() const { return m_currentRecord; }
    bool isMonitoring() const { return m_isMonitoring; }
    SyncStatus syncStatus() const { return m_syncStatus; }
    // The last failure of the sync; it stays until the next one replaces it.
    const std::optional<MonitorError>& error() const { return m_error; }
    // The moment of the last sleep or screen lock (construction until then).
    QDateTime lastActiveDate() const { return m_lastActiveDate; }
    // The debounce of the regular write, 5 seconds after the last key-down.
    Debouncer& syncDebouncer() { return *m_syncDebouncer; }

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

    // Stores the current record under its own key.
    void saveCurrentRecord();
    // The stored record under key; none when absent or not decodable.
    std::optional<TypingRecord> loadRecord(const QString& key) const;
    // Makes the stored record of today's key, if any, the current record.
    void loadTodayRecord();

Q_SIGNALS:
    void currentRecordChanged();
    void isMonitoringChanged();
    void syncStatusChanged();
    void errorChanged();

private:
    void setCurrentRecord(const TypingRecord& record);
    void setMonitoring(bool monitoring);
    void storeValueChanged(const QString& key);
    // Brings in counts that the stored copy of the current key holds and the
    // current record lacks.
    void mergeStoredCopy();

    // Record sync (KeyboardMonitorSync.cpp).
    void registerAccountStateListener();
    void accountStateChanged(const std::optional<AuthUser>& user);
    void scheduleSync();
    void cancelPendingSync();
    void syncNow();
    // The write of teardown: it needs nothing of the monitor once started.
    void finalSync();
    void syncRecentRecords(const AuthUser& user);
    void setSyncStatus(SyncStatus status);
    void setError(const MonitorError& error);
    using Report = std::function<void(KeyboardMonitor&)>;
    // Runs report on the monitor later in the main thread, if it still exists.
    static void post(const QPointer<KeyboardMonitor>& monitor, Report report);
    static QCoro::Task<void> writeRecord(std::shared_ptr<FirestoreService> service,
        TypingRecord record, QString uid, QPointer<KeyboardMonitor> reporter);
    static QCoro::Task<void> mergeWithCloud(std::shared_ptr<FirestoreService> service,
        QList<TypingRecord> local, QString uid, QString deviceId,
        QPointer<KeyboardMonitor> reporter);
    static QCoro::Task<QMap<QString, TypingRecord>> fetchCloudRecords(
        FirestoreService& service, QString uid, QString deviceId);
    static QCoro::Task<void> uploadMergedRecords(FirestoreService& service,
        QList<TypingRecord> local, QMap<QString, TypingRecord> cloud, QString uid);

    // System activity observers (KeyboardMonitorObservers.cpp).
    void registerSystemObservers();
    void removeSystemObservers();
    void handleSuspend();
    void handleResume();

    std::shared_ptr<FirestoreService> m_firestoreService;
    QPointer<UserDefaults> m_userDefaults;
    TypingRecord m_currentRecord;
    QString m_currentKey;
    bool m_isMonitoring = false;
    // The monitor the handler went to, so it is removed from the same one.
    KeyEventMonitor* m_keyEventMonitor = nullptr;
    std::optional<KeyEventMonitor::Token> m_eventMonitor;
    QDateTime m_lastActiveDate;
    Debouncer* m_syncDebouncer;
    SyncStatus m_syncStatus = SyncStatus::idle;
    std::optional<MonitorError> m_error;
    std::optional<AuthUser> m_currentUser;
    // Tokens of the sleep, wake, lock and unlock observers, in that order,
    // and the centers they were added to.
    QList<quint64> m_systemObservers;
    QPointer<NotificationCenter> m_workspaceCenter;
    QPointer<NotificationCenter> m_distributedCenter;
    // Another writer (the other monitor of this process) stored our key since
    // we last looked; our next save takes the larger counts.
    bool m_storedCopyChanged = false;
    // Nothing saved under the current key yet; the first save merges what is
    // stored there, in case loading it failed.
    bool m_firstSaveUnderKey = false;
    bool m_saving = false;
};
