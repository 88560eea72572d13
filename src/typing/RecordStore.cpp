// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/RecordStore.h"

#include "base/Clock.h"
#include "base/Console.h"
#include "platform/defaults/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

const auto damagedPrefix = u"damaged."_s;
constexpr qsizetype dateKeyLength = 10; // yyyy-MM-dd

} // namespace

struct RecordStore::Stored {
    enum class State { record, absent, damaged, unreadable };
    State state;
    TypingRecord record;
    QVariant value;
};

RecordStore::RecordStore(QObject* parent)
    : QObject(parent)
    , m_defaults(&UserDefaults::current())
    , m_record(TypingRecord::makeNew())
    , m_seen(m_record.withoutCounts())
{
    m_key = storageKey(m_record);
    connect(m_defaults, &UserDefaults::changedElsewhere, this, &RecordStore::storeChangedElsewhere);
    connect(m_defaults, &UserDefaults::written, this, &RecordStore::storeWritten);
}

RecordStore::~RecordStore() = default;

QString RecordStore::storageKey(const QString& deviceId, const QString& dateKey)
{
    return u"typing_record_"_s + deviceId + u'_' + dateKey;
}

QString RecordStore::storageKey(const TypingRecord& record)
{
    return storageKey(record.deviceId(), record.dateKey());
}

RecordStore::Stored RecordStore::fetch(const QString& key) const
{
    UserDefaults* defaults = m_defaults.data();
    if (!defaults)
        return { Stored::State::unreadable, {}, {} };
    const ReadResult<QVariant> read = defaults->read(key);
    if (read.isFailed())
        return { Stored::State::unreadable, {}, {} };
    if (read.isAbsent())
        return { Stored::State::absent, {}, {} };
    const QVariant& value = read.value();
    std::optional<TypingRecord> record = value.typeId() == QMetaType::QByteArray
        ? TypingRecord::fromJson(value.toByteArray())
        : std::nullopt;
    if (!record)
        return { Stored::State::damaged, {}, value };
    // Counting needs an entry for every hour of the day.
    record->padHours();
    // A record keeps the day of the key it is stored under, so that its
    // cloud document and its next save name that day too.
    const QDate keyDate = QDate::fromString(key.right(dateKeyLength), Qt::ISODate);
    if (keyDate.isValid() && record->dateKey() != key.right(dateKeyLength))
        record = record->movedToDate(keyDate);
    return { Stored::State::record, *record, value };
}

ReadResult<TypingRecord> RecordStore::load(const QString& key) const
{
    const Stored stored = fetch(key);
    switch (stored.state) {
    case Stored::State::record:
        return ReadResult<TypingRecord>::found(stored.record);
    case Stored::State::unreadable:
        return ReadResult<TypingRecord>::failed(u"the store could not be read"_s);
    case Stored::State::absent:
    case Stored::State::damaged:
        break;
    }
    return ReadResult<TypingRecord>::absent();
}

void RecordStore::loadToday()
{
    take(storageKey(DeviceInfo::current().id, TypingRecord::dateKey(Clock::current().now())),
        m_record);
}

void RecordStore::take(const QString& key, const TypingRecord& fallback)
{
    m_key = key;
    const Stored stored = fetch(key);
    const bool found = stored.state == Stored::State::record;
    m_seen = found ? stored.record : fallback.withoutCounts();
    m_entryUnknown = stored.state == Stored::State::unreadable
        || (stored.state == Stored::State::damaged && !keepDamaged(stored));
    setRecord(found ? stored.record : fallback);
}

bool RecordStore::keepDamaged(const Stored& stored)
{
    if (stored.value == m_keptDamaged)
        return true;
    QString target = damagedPrefix + m_key;
    for (int n = 2;; ++n) {
        const ReadResult<QVariant> there = m_defaults->read(target);
        if (there.isFailed())
            return false;
        if (there.isAbsent())
            break;
        // Kept already, by an earlier run.
        if (there.value() == stored.value) {
            m_keptDamaged = stored.value;
            return true;
        }
        target = damagedPrefix + m_key + u'.' + QString::number(n);
    }
    if (m_defaults->setValue(target, stored.value) != UserDefaults::WriteResult::stored)
        return false;
    m_keptDamaged = stored.value;
    Console::tell(u"the record under "_s + m_key + u" does not decode; kept it under "_s + target
        + u" and counting starts again under "_s + m_key);
    return true;
}

bool RecordStore::rebase()
{
    const Stored stored = fetch(m_key);
    if (stored.state == Stored::State::unreadable
        || (stored.state == Stored::State::damaged && !keepDamaged(stored))) {
        m_entryUnknown = true;
        return false;
    }
    const TypingRecord base
        = stored.state == Stored::State::record ? stored.record : m_record.withoutCounts();
    TypingRecord next = base;
    next.addCounts(m_record.countedSince(m_seen));
    m_seen = base;
    m_entryUnknown = false;
    setRecord(next);
    return true;
}

void RecordStore::countKeystroke(int hour)
{
    m_record.countKeystroke(hour);
    Q_EMIT recordChanged();
    save();
}

void RecordStore::startNewDay()
{
    const TypingRecord fresh = TypingRecord::makeNew();
    // Keys follow the UTC date while days follow the local calendar, so the
    // new day's key can be the one in use already: counting goes on there.
    if (const QString key = storageKey(fresh); key != m_key) {
        // The day that ends may hold counts its entry could not take yet.
        if (m_entryUnknown)
            save();
        take(key, fresh);
    }
    save();
}

void RecordStore::save()
{
    if (!m_defaults)
        return;
    // An edit by another process refuses the checked write and rebases us on
    // it (storeChangedElsewhere); the rebased copy is then stored as it is.
    if (!write(Write::unlessChangedElsewhere))
        write(Write::plain);
}

bool RecordStore::write(Write write)
{
    if (m_entryUnknown && !rebase())
        return true;
    const std::optional<QByteArray> json = m_record.toJson();
    if (!json)
        return true;
    const UserDefaults::WriteResult result = write == Write::plain
        ? m_defaults->setData(m_key, *json)
        : m_defaults->setDataUnlessChangedElsewhere(m_key, *json);
    if (result == UserDefaults::WriteResult::changedElsewhere)
        return false;
    if (result == UserDefaults::WriteResult::stored)
        m_seen = m_record;
    return true;
}

void RecordStore::saveBeforeExit()
{
    if (UserDefaults* defaults = m_defaults.data(); m_entryUnknown && defaults)
        defaults->retryOpen();
    save();
}

void RecordStore::storeChangedElsewhere()
{
    // A save of ours writes right after this, and then holds every count.
    // Otherwise what was counted while the entry could not be written goes
    // in soon, once the caller that saw the change is done.
    if (rebase() && !(m_record == m_seen))
        QMetaObject::invokeMethod(this, &RecordStore::saveIfAhead, Qt::QueuedConnection);
}

void RecordStore::saveIfAhead()
{
    if (!(m_record == m_seen))
        save();
}

void RecordStore::storeWritten(const QString& key, const QVariant& value)
{
    // A save the store kept in memory (locked, full) reached the file: the
    // entry now holds what that save wrote.
    if (key != m_key || value.typeId() != QMetaType::QByteArray)
        return;
    if (std::optional<TypingRecord> stored = TypingRecord::fromJson(value.toByteArray())) {
        stored->padHours();
        m_seen = *stored;
        m_entryUnknown = false;
    }
}

void RecordStore::setRecord(const TypingRecord& record)
{
    if (record == m_record)
        return;
    m_record = record;
    Q_EMIT recordChanged();
}
