// SPDX-License-Identifier: GPL-3.0-or-later
// The local JSON form of a record, as the user-defaults store keeps it.
#include "typing/TypingRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Dates are seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceEpochMs = 978307200000LL;

// The type check is what makes decoding strict: toString alone would turn a number or a missing
// member into an empty string.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integerValue(const QJsonValue& value)
{
    // toInteger falls back to its argument for fractions and out-of-range numbers.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return std::nullopt;
    // Only whole numbers in the 64-bit range get here: 3.0 passes as 3, while 3.5 gave 0 and 1
    // above and was turned down.
    return value.toInteger();
}

std::optional<QDateTime> dateFromSeconds(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Rounded rather than cut, as the product may fall just short of a whole millisecond: 1.005
    // times 1000 comes out slightly below 1005 in a double.
    const double ms = std::round(value.toDouble() * 1000.0);
    // Far beyond any calendar a record could have been made in.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        return std::nullopt;
    // The bound of 1e17 also keeps the cast and this sum well inside 64 bits.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(ms), Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<DeviceInfo> deviceInfoFrom(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = stringMember(object, u"id"_s);
    const auto name = stringMember(object, u"name"_s);
    const auto osVersion = stringMember(object, u"osVersion"_s);
    if (!id || !name || !osVersion)
        return std::nullopt;
    return DeviceInfo { *id, *name, *osVersion };
}

std::optional<QList<qint64>> countsFrom(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> counts;
    for (const QJsonValue entry : value.toArray()) {
        // The position in the array is the hour, so a bad entry fails the list instead of being
        // left out.
        const auto count = integerValue(entry);
        if (!count)
            return std::nullopt;
        counts.append(*count);
    }
    return counts;
}

// A JSON string literal: quotes, backslashes and control characters escaped,
// everything else as UTF-8.
void appendString(QByteArray& json, const QString& text)
{
    json += '"';
    // Working on bytes is enough: in UTF-8 every byte of a multi-byte character is 0x80 or above,
    // so none can pass for a quote, a backslash or a control character.
    const QByteArray utf8 = text.toUtf8();
    // Runs of plain characters go in whole: this runs after every key-down.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && byte >= 0x20)
            continue;
        // plain is the first byte not yet copied. For a"b the quote at index 1 sends out the run
        // "a", the escape follows, plain becomes 2, and the tail after the loop adds "b".
        json.append(utf8.constData() + plain, i - plain);
        plain = i + 1;
        if (byte >= 0x20) {
            json += '\\';
            json += c;
        } else {
            json += "\\u00";
            json += "0123456789abcdef"[byte >> 4];
            json += "0123456789abcdef"[byte & 0xf];
        }
    }
    // The rest after the last escape, or the whole text when nothing needed one.
    json.append(utf8.constData() + plain, utf8.size() - plain);
    json += '"';
}

// Without a QByteArray of its own per number.
void appendNumber(QByteArray& json, qint64 number)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no look. It writes no terminating zero; the length comes from
    // the returned pointer.
    std::array<char, 24> digits {};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    json.append(digits.data(), written.ptr - digits.data());
}

} // namespace

// The member names must stay in step with those in fromJson, which rejects a record lacking any of
// them.
std::optional<QByteArray> TypingRecord::toJson() const
{
    if (!m_date.isValid())
        return std::nullopt;
    // Written directly rather than through QJsonDocument: this runs after every
    // key-down, and building the document costs several times the rest.
    QByteArray json;
    // A starting size only; longer names or larger counts make the array grow.
    json.reserve(320);
    json += "{\"id\":";
    appendString(json, m_id);
    json += ",\"deviceId\":";
    appendString(json, m_deviceId);
    json += ",\"date\":";
    // The shortest digits that read back as the same double: a quarter second past midnight UTC on
    // 2001-01-02 is written as 86400.25. Milliseconds survive, as dateFromSeconds rounds to them.
    json += QByteArray::number(double(m_date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0, 'g',
        QLocale::FloatingPointShortest);
    json += ",\"dailyCount\":";
    appendNumber(json, m_dailyCount);
    json += ",\"hourlyCounts\":[";
    for (qsizetype h = 0; h < m_hourlyCounts.size(); ++h) {
        // The comma goes before each entry but the first, so an empty list gives a valid [].
        if (h)
            json += ',';
        appendNumber(json, m_hourlyCounts[h]);
    }
    json += "],\"deviceInfo\":{\"id\":";
    appendString(json, m_deviceInfo.id);
    json += ",\"name\":";
    appendString(json, m_deviceInfo.name);
    json += ",\"osVersion\":";
    appendString(json, m_deviceInfo.osVersion);
    json += "}}";
    return json;
}

std::optional<TypingRecord> TypingRecord::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto id = stringMember(object, u"id"_s);
    const auto deviceId = stringMember(object, u"deviceId"_s);
    const auto date = dateFromSeconds(object.value(u"date"_s));
    const auto dailyCount = integerValue(object.value(u"dailyCount"_s));
    const auto hourlyCounts = countsFrom(object.value(u"hourlyCounts"_s));
    const auto deviceInfo = deviceInfoFrom(object.value(u"deviceInfo"_s));
    // One check covers all the members, and the dereferences below rely on it. Members with other
    // names are ignored, and the hour list may have any length.
    if (!id || !deviceId || !date || !dailyCount || !hourlyCounts || !deviceInfo)
        return std::nullopt;
    return TypingRecord(*id, *deviceId, *date, *dailyCount, *hourlyCounts, *deviceInfo);
}
