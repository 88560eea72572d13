// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/StoredRecords.h"

#include "platform/defaults/UserDefaults.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace StoredRecords {

QList<TypingRecord> load(const UserDefaults& store)
{
    QList<TypingRecord> records;
    const QVariantMap entries = store.dictionaryRepresentation();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.key().startsWith(u"typing_"_s) || it->typeId() != QMetaType::QByteArray)
            continue;
        if (std::optional<TypingRecord> record = TypingRecord::fromJson(it->toByteArray()))
            records << std::move(*record);
    }
    return records;
}

} // namespace StoredRecords
