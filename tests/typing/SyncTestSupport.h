// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/FieldValue.h"
#include "cloud/identity/AuthUser.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <memory>
#include <optional>

class FirestoreEmulator;
class KeyboardMonitor;

// What the record-sync tests of the monitor share.
namespace SyncTest {

inline const AuthUser alice { QStringLiteral("alice"), QStringLiteral("Alice"), std::nullopt };

// The counts of a stored cloud typing record.
struct CloudCounts {
    qint64 daily = 0;
    QList<qint64> hourly;
    bool operator==(const CloudCounts&) const = default;
};

// The counts of alice's document of deviceId and dateKey; none when absent.
std::optional<CloudCounts> cloudCounts(
    const FirestoreEmulator& emulator, const QString& deviceId, const QString& dateKey);
// A monitor that syncs through the Firestore service, debounce after the
// last key-down; its retries follow the test's clock (checked every 10 ms)
// and take their full wait, without jitter.
std::unique_ptr<KeyboardMonitor> syncingMonitor(std::chrono::milliseconds debounce);
// 24 hourly entries, zero but for the given ones.
QList<qint64> hours(std::initializer_list<std::pair<int, qint64>> entries, int size = 24);

} // namespace SyncTest

QDebug operator<<(QDebug debug, const SyncTest::CloudCounts& counts);
