// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/PendingRecords.h"

#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Keeps an ordered list of record keys per account as a JSON array in the defaults store, with a
// cache in front. Reads fill the cache on first use; add and remove change a copy and pass it to
// store, which updates cache and store together. Signals from the store replace one account's list
// or drop the whole cache, so the next read starts afresh.
const auto prefix = u"cloud_pending_"_s;

// Data that is missing, malformed or not an array gives an empty list. Entries that are not
// strings turn into empty ones and are dropped, as are duplicates.
QStringList decode(const std::optional<QByteArray>& data)
{
    QStringList keys;
    if (!data)
        return keys;
    for (const QJsonValue& entry : QJsonDocument::fromJson(*data).array()) {
        if (const QString key = entry.toString(); !key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

} // namespace

PendingRecords::PendingRecords(QObject* parent)
    : QObject(parent)
    , m_defaults(&UserDefaults::current())
{
    connect(m_defaults, &UserDefaults::valueChanged, this, &PendingRecords::storeValueChanged);
    // Another process (or a store that opened late) may hold other sets.
    connect(m_defaults, &UserDefaults::changedElsewhere, this, [this] { m_cache.clear(); });
}

PendingRecords::~PendingRecords() = default;

QString PendingRecords::storageKey(const QString& uid)
{
    return prefix + uid;
}

// The reference points into the cache and holds only until the cache changes, so add and remove
// copy the list before they call store.
const QStringList& PendingRecords::cached(const QString& uid) const
{
    auto found = m_cache.find(uid);
    if (found == m_cache.end()) {
        const std::optional<QByteArray> data
            = m_defaults ? m_defaults->dataForKey(storageKey(uid)) : std::nullopt;
        found = m_cache.insert(uid, decode(data));
    }
    return *found;
}

QStringList PendingRecords::keys(const QString& uid) const
{
    return cached(uid);
}

bool PendingRecords::contains(const QString& uid, const QString& recordKey) const
{
    return cached(uid).contains(recordKey);
}

void PendingRecords::add(const QString& uid, const QString& recordKey)
{
    if (uid.isEmpty() || contains(uid, recordKey))
        return;
    QStringList keys = cached(uid);
    keys.append(recordKey);
    store(uid, keys);
}

void PendingRecords::remove(const QString& uid, const QStringList& recordKeys)
{
    QStringList keys = cached(uid);
    const qsizetype before = keys.size();
    keys.removeIf([&](const QString& key) { return recordKeys.contains(key); });
    if (keys.size() != before)
        store(uid, keys);
}

void PendingRecords::store(const QString& uid, const QStringList& keys)
{
    // Cached first, so the list still counts for this run when the store is gone.
    m_cache.insert(uid, keys);
    if (!m_defaults)
        return;
    // An empty list removes the entry rather than leaving an empty array behind.
    if (keys.isEmpty()) {
        m_defaults->removeObject(storageKey(uid));
        return;
    }
    m_defaults->setData(storageKey(uid),
        QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

void PendingRecords::storeValueChanged(const QString& key, const QVariant& value)
{
    // Another owner of the same store (a second sync in this process) wrote.
    if (key.startsWith(prefix))
        m_cache.insert(key.mid(prefix.size()),
            decode(value.typeId() == QMetaType::QByteArray ? std::optional(value.toByteArray())
                                                           : std::nullopt));
}
