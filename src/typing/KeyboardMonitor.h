#pragma once

#include "platform/input/KeyEventMonitor.h"
#include "typing/TypingRecord.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class FirestoreService;
class UserDefaults;

// Counts every key-down on the desktop into the current day's record, by day
// and local hour, and keeps the record in the user-defaults store after every
// key-down. Lives on the main thread; fully running once constructed.
class KeyboardMonitor final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TypingRecord currentRecord READ currentRecord NOTIFY currentRecordChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)

public:
    explicit KeyboardMonitor(std::shared_ptr<FirestoreService> firestoreService,
                             QObject* parent = nullptr);
    ~KeyboardMonitor() override;
    Q_DISABLE_COPY_MOVE(KeyboardMonitor)

    const TypingRecord& currentRecord() const { return m_currentRecord; }
    bool isMonitoring() const { return m_isMonitoring; }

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

private:
    void setCurrentRecord(const TypingRecord& record);
    void setMonitoring(bool monitoring);
    void storeValueChanged(const QString& key);

    // Record sync and system observers, added by their own source files.
    void registerAccountStateListener();
    void registerSystemObservers();
    void removeSystemObservers();
    void scheduleSync();
    void cancelPendingSync();
    void syncNow();

    std::shared_ptr<FirestoreService> m_firestoreService;
    QPointer<UserDefaults> m_userDefaults;
    TypingRecord m_currentRecord;
    QString m_currentKey;
    bool m_isMonitoring = false;
    // The monitor the handler went to, so it is removed from the same one.
    KeyEventMonitor* m_keyEventMonitor = nullptr;
    std::optional<KeyEventMonitor::Token> m_eventMonitor;
    QDateTime m_lastActiveDate;
    // Another writer (the other monitor of this process) stored our key since
    // we last looked; our next save takes the larger counts.
    bool m_storedCopyChanged = false;
    bool m_saving = false;
};
