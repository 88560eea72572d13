// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QList>
#include <QStringList>

class UserDefaults;

// The typing records kept in a store: every data value under a key that
// begins with "typing_" and decodes as a record; anything else is skipped.
namespace StoredRecords {

// In the store's key order.
QList<TypingRecord> load(const UserDefaults& store);

struct Loaded {
    QList<TypingRecord> records;
    // Keys of the record form ("typing_record_...") whose value is no record.
    QStringList damagedKeys;
};
Loaded loadWithDamaged(const UserDefaults& store);

} // namespace StoredRecords
