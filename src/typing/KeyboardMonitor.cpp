// Construction, counting and the day's lifecycle of the keyboard monitor.
#include "typing/KeyboardMonitor.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "typing/Debouncer.h"

KeyboardMonitor::KeyboardMonitor(
    std::shared_ptr<FirestoreService> firestoreService, QObject* parent)
    : QObject(parent)
    , m_firestoreService(std::move(firestoreService))
    , m_userDefaults(&UserDefaults::standard())
    , m_lastActiveDate(Clock::current().now())
    , m_syncDebouncer(new Debouncer(this))
{
    setCurrentRecord(TypingRecord::makeNew());
    connect(m_userDefaults, &UserDefaults::valueChanged, this, &KeyboardMonitor::storeValueChanged);
    registerAccountStateListener();
    loadTodayRecord();
    registerSystemObservers();
    startMonitoring();
}

KeyboardMonitor::~KeyboardMonitor()
{
    stopMonitoring();
    cancelPendingSync();
    removeSystemObservers();
    finalSync();
}

void KeyboardMonitor::startMonitoring()
{
    if (!m_eventMonitor) {
        m_keyEventMonitor = &KeyEventMonitor::global();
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
    m_currentRecord.countKeystroke(Calendar::current().hour(Clock::current().now()));
    Q_EMIT currentRecordChanged();
    saveCurrentRecord();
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
    const TypingRecord fresh = TypingRecord::makeNew();
    const QString key = storageKey(fresh);
    // Keys follow the UTC date while days follow the local calendar, so the new
    // day's key can be the one already in use (the previous local day's record,
    // or the record of an earlier resume today). Count on into that record.
    std::optional<TypingRecord> next = loadRecord(key);
    if (key == m_currentKey) {
        if (next)
            next->takeLargerCounts(m_currentRecord);
        else
            next = m_currentRecord;
    }
    setCurrentRecord(next.value_or(fresh));
    saveCurrentRecord();
}

void KeyboardMonitor::setCurrentRecord(const TypingRecord& record)
{
    m_currentRecord = record;
    const QString key = storageKey(record);
    if (key != m_currentKey) {
        m_currentKey = key;
        m_storedCopyChanged = false;
        // A read that failed when the record was loaded must not let the
        // first save under the key replace what is stored there.
        m_firstSaveUnderKey = true;
    }
    Q_EMIT currentRecordChanged();
}

void KeyboardMonitor::setMonitoring(bool monitoring)
{
    if (m_isMonitoring == monitoring)
        return;
    m_isMonitoring = monitoring;
    Q_EMIT isMonitoringChanged();
}
