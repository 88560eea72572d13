// SPDX-License-Identifier: GPL-3.0-or-later
// The cloud document form of a record.
#include "typing/TypingRecord.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turns a record into the fields of a cloud document and back. Reading stops at the first missing
// or malformed field, so a caller gets a whole record or none. The round trip loses detail: the
// document holds the day but neither the record's id nor its time of creation, so the record read
// back has an id made of device and day, and midnight UTC as its date. The update timestamp is
// written but not read.
const QString* stringField(const FieldMap& fields, const QString& key)
{
    const auto it = fields.constFind(key);
    return it == fields.cend() ? nullptr : it->toString();
}

// An integer, or a double holding a whole number that fits in 64 bits.
std::optional<qint64> integerValue(const FieldValue& value)
{
    if (const qint64* integer = value.toInteger())
        return *integer;
    if (const double* number = value.toDouble()) {
        // The largest qint64, 2^63 - 1, has no exact double, so the upper bound is 2^63 itself,
        // excluded, while -2^63 is exact and allowed. 12.0 gives 12; 12.5, infinity and NaN give
        // none.
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::isfinite(*number) && std::trunc(*number) == *number && *number >= -limit
            && *number < limit)
            return qint64(*number);
    }
    return std::nullopt;
}

std::optional<QList<qint64>> countsFrom(const FieldValue* value)
{
    // A missing field arrives as null and ends like a field of another type.
    const FieldArray* array = value ? value->toArray() : nullptr;
    if (!array)
        return std::nullopt;
    QList<qint64> counts;
    counts.reserve(array->size());
    for (const FieldValue& entry : *array) {
        const auto count = integerValue(entry);
        // One bad entry drops the whole list, since skipping it would move the later counts to the
        // wrong hours. An empty array passes, as the length is not checked.
        if (!count)
            return std::nullopt;
        counts.append(*count);
    }
    return counts;
}

std::optional<QDate> fullDate(const QString& text)
{
    // The pattern holds the text to plain digits and full width; the parse below then turns down
    // days that do not exist, such as 2023-02-30.
    static const QRegularExpression pattern(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

FieldMap TypingRecord::documentData() const
{
    FieldArray hours;
    hours.reserve(m_hourlyCounts.size());
    for (const qint64 count : m_hourlyCounts)
        hours.append(count);
    return FieldMap {
        { u"deviceId"_s, m_deviceId },
        { u"date"_s, dateKey() },
        { u"dailyCount"_s, m_dailyCount },
        { u"hourlyCounts"_s, hours },
        { u"deviceInfo"_s,
            FieldMap { { u"id"_s, m_deviceInfo.id }, { u"name"_s, m_deviceInfo.name },
                { u"osVersion"_s, m_deviceInfo.osVersion } } },
        { u"lastUpdated"_s, ServerTimestamp {} },
    };
}

std::optional<TypingRecord> TypingRecord::fromDocument(const FieldMap& fields)
{
    // These pointers lead into fields and are copied from only when the record is built at the
    // end.
    const QString* deviceId = stringField(fields, u"deviceId"_s);
    const QString* dateText = stringField(fields, u"date"_s);
    if (!deviceId || !dateText)
        return std::nullopt;
    const auto dailyCountField = fields.constFind(u"dailyCount"_s);
    const auto dailyCount
        = dailyCountField == fields.cend() ? std::nullopt : integerValue(*dailyCountField);
    if (!dailyCount)
        return std::nullopt;
    const auto hourlyField = fields.constFind(u"hourlyCounts"_s);
    const auto hourlyCounts = countsFrom(hourlyField == fields.cend() ? nullptr : &*hourlyField);
    if (!hourlyCounts)
        return std::nullopt;
    const auto infoField = fields.constFind(u"deviceInfo"_s);
    const FieldMap* info = infoField == fields.cend() ? nullptr : infoField->toMap();
    if (!info)
        return std::nullopt;
    const QString* infoId = stringField(*info, u"id"_s);
    // Each lookup runs only if the one before it succeeded, so a non-null infoOs proves all three
    // were found.
    const QString* infoName = infoId ? stringField(*info, u"name"_s) : nullptr;
    const QString* infoOs = infoName ? stringField(*info, u"osVersion"_s) : nullptr;
    if (!infoOs)
        return std::nullopt;
    const auto date = fullDate(*dateText);
    if (!date)
        return std::nullopt;
    // Device "abc" on 2024-03-05 gets the id "abc_2024-03-05". Midnight UTC makes dateKey return
    // the same day text again.
    return TypingRecord(*deviceId + u'_' + *dateText, *deviceId,
        QDateTime(*date, QTime(0, 0), Qt::UTC), *dailyCount, *hourlyCounts,
        DeviceInfo { *infoId, *infoName, *infoOs });
}
