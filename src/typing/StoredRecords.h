// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QList>

class UserDefaults;

// The typing records kept in a store: every data value under a key that
// begins with "typing_" and decodes as a record; anything else is skipped.
namespace StoredRecords {

// In the store's key order.
QList<TypingRecord> load(const UserDefaults& store);

} // namespace StoredRecords
