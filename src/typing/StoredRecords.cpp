// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/StoredRecords.h"

#include "platform/defaults/UserDefaults.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace StoredRecords {

QList<TypingRecord> load(const UserDefaults& store)
{
    return loadWithDamaged(store).records;
}

Loaded loadWithDamaged(const UserDefaults& store)
{
    Loaded loaded;
    QList<TypingRecord>& records = loaded.records;
    const QVariantMap entries = store.dictionaryRepresentation();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.key().startsWith(u"typing_"_s))
            continue;
        std::optional<TypingRecord> record = it->typeId() == QMetaType::QByteArray
            ? TypingRecord::fromJson(it->toByteArray())
            : std::nullopt;
        if (!record) {
            if (it.key().startsWith(u"typing_record_"_s))
                loaded.damagedKeys << it.key();
            continue;
        }
        // Records of one device sit next to each other in key order and share
        // its texts instead of keeping a copy each: ten years hold thousands.
        if (!records.isEmpty() && records.constLast().deviceId() == record->deviceId()
            && records.constLast().deviceInfo() == record->deviceInfo()) {
            const TypingRecord& last = records.constLast();
            record = TypingRecord(record->id(), last.deviceId(), record->date(),
                record->dailyCount(), record->hourlyCounts(), last.deviceInfo());
        }
        records << std::move(*record);
    }
    return loaded;
}

} // namespace StoredRecords
