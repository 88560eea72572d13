// The keyboard monitor's records in the user-defaults store.
#include "platform/defaults/UserDefaults.h"
#include "platform/time/Clock.h"
#include "typing/KeyboardMonitor.h"

#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

QString KeyboardMonitor::storageKey(const QString& deviceId, const QString& dateKey)
{
    return u"typing_record_"_s + deviceId + u'_' + dateKey;
}

QString KeyboardMonitor::storageKey(const TypingRecord& record)
{
    return storageKey(record.deviceId(), record.dateKey());
}

void KeyboardMonitor::saveCurrentRecord()
{
    if (!m_userDefaults)
        return;
    if (m_storedCopyChanged || m_firstSaveUnderKey)
        mergeStoredCopy();
    const std::optional<QByteArray> json = m_currentRecord.toJson();
    if (!json)
        return;
    const QScopedValueRollback saving(m_saving, true);
    m_userDefaults->setData(m_currentKey, *json);
}

void KeyboardMonitor::mergeStoredCopy()
{
    const bool otherWriter = m_storedCopyChanged;
    m_storedCopyChanged = m_firstSaveUnderKey = false;
    const std::optional<TypingRecord> stored = loadRecord(m_currentKey);
    if (!stored || storageKey(*stored) != m_currentKey)
        return;
    // The stored record's identity, so both copies settle on one id.
    TypingRecord merged = *stored;
    if (otherWriter || stored->id() == m_currentRecord.id()) {
        // Both monitors of the process count the same key-downs, each into its
        // own copy of the day's record; the other one's copy may be ahead (it
        // was made or loaded earlier, or saw a key-down we did not), so the
        // larger counts are the true ones. This runs after our own count, so a
        // key-down both have seen is still counted once.
        merged.takeLargerCounts(m_currentRecord);
    } else {
        // A record of our key that we could not read when we took the key (a
        // busy or failing store): what we counted since comes on top of it.
        merged.addCounts(m_currentRecord);
    }
    if (!(merged == m_currentRecord))
        setCurrentRecord(merged);
}

std::optional<TypingRecord> KeyboardMonitor::loadRecord(const QString& key) const
{
    if (!m_userDefaults)
        return std::nullopt;
    const std::optional<QByteArray> data = m_userDefaults->dataForKey(key);
    if (!data)
        return std::nullopt;
    std::optional<TypingRecord> record = TypingRecord::fromJson(*data);
    // Counting needs an entry for every hour of the day.
    if (record)
        record->padHours();
    return record;
}

void KeyboardMonitor::loadTodayRecord()
{
    const QString key
        = storageKey(DeviceInfo::current().id, TypingRecord::dateKey(Clock::current().now()));
    if (const std::optional<TypingRecord> stored = loadRecord(key))
        setCurrentRecord(*stored);
}

void KeyboardMonitor::storeValueChanged(const QString& key)
{
    if (!m_saving && key == m_currentKey)
        m_storedCopyChanged = true;
}
