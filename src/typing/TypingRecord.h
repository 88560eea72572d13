// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/FieldValue.h"
#include "typing/DeviceInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One device's keystroke counts for one day: the daily total and one total
// per local clock hour.
class TypingRecord final {
public:
    static constexpr int hoursPerDay = 24;

    TypingRecord() = default;
    TypingRecord(QString id, QString deviceId, QDateTime date, qint64 dailyCount,
        QList<qint64> hourlyCounts, DeviceInfo deviceInfo);

    // A fresh record of this device: random upper-case UUID, created now,
    // zero counts in 24 hours.
    static TypingRecord makeNew();

    const QString& id() const { return m_id; }
    const QString& deviceId() const { return m_deviceId; }
    // The moment the record was created, in UTC.
    const QDateTime& date() const { return m_date; }
    qint64 dailyCount() const { return m_dailyCount; }
    const QList<qint64>& hourlyCounts() const { return m_hourlyCounts; }
    const DeviceInfo& deviceInfo() const { return m_deviceInfo; }

    // The UTC calendar date of the creation moment, yyyy-MM-dd: the name of
    // the record's day in the store and in the cloud.
    QString dateKey() const;
    // The date key of any moment.
    static QString dateKey(const QDateTime& moment);

    // Adds one key-down to the day and to the given hour (0-23). Counts stay
    // at the largest value instead of wrapping.
    void countKeystroke(int hour);
    // Fills hourlyCounts up to 24 entries with zeros.
    void padHours();
    // Raises every count to at least the other record's.
    void takeLargerCounts(const TypingRecord& other);
    // Adds the other record's counts to this one's (key-downs it alone saw).
    void addCounts(const TypingRecord& other);
    // This record's identity with the counts it holds beyond earlier's (none
    // below zero): what was counted since earlier was taken.
    TypingRecord countedSince(const TypingRecord& earlier) const;
    // This record's identity with zero counts in 24 hours.
    TypingRecord withoutCounts() const;
    // The same record as if made on the given UTC date (at its first moment).
    TypingRecord movedToDate(const QDate& utcDate) const;

    // The local JSON form; none when the record cannot be encoded.
    std::optional<QByteArray> toJson() const;
    // Strict decoding of the local JSON form; none when a member is missing or
    // of the wrong type.
    static std::optional<TypingRecord> fromJson(const QByteArray& json);

    // The cloud document's fields, with a server timestamp as "lastUpdated".
    FieldMap documentData() const;
    // The record a cloud document describes; none when a field is missing or
    // malformed.
    static std::optional<TypingRecord> fromDocument(const FieldMap& fields);

    bool operator==(const TypingRecord&) const = default;

private:
    QString m_id;
    QString m_deviceId;
    QDateTime m_date;
    qint64 m_dailyCount = 0;
    QList<qint64> m_hourlyCounts;
    DeviceInfo m_deviceInfo;
};

Q_DECLARE_METATYPE(TypingRecord)
