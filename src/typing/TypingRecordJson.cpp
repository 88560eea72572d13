// The local JSON form of a record, as the user-defaults store keeps it.
#include "typing/TypingRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Dates are seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceEpochMs = 978307200000LL;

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
    return value.toInteger();
}

std::optional<QDateTime> dateFromSeconds(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double ms = std::round(value.toDouble() * 1000.0);
    // Far beyond any calendar a record could have been made in.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        return std::nullopt;
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(ms), Qt::UTC);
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
    return DeviceInfo{*id, *name, *osVersion};
}

std::optional<QList<qint64>> countsFrom(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> counts;
    for (const QJsonValue entry : value.toArray()) {
        const auto count = integerValue(entry);
        if (!count)
            return std::nullopt;
        counts.append(*count);
    }
    return counts;
}

} // namespace

std::optional<QByteArray> TypingRecord::toJson() const
{
    if (!m_date.isValid())
        return std::nullopt;
    QJsonArray hours;
    for (const qint64 count : m_hourlyCounts)
        hours.append(count);
    const QJsonObject object{
        {u"id"_s, m_id},
        {u"deviceId"_s, m_deviceId},
        {u"date"_s, double(m_date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0},
        {u"dailyCount"_s, m_dailyCount},
        {u"hourlyCounts"_s, hours},
        {u"deviceInfo"_s,
         QJsonObject{{u"id"_s, m_deviceInfo.id},
                     {u"name"_s, m_deviceInfo.name},
                     {u"osVersion"_s, m_deviceInfo.osVersion}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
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
    if (!id || !deviceId || !date || !dailyCount || !hourlyCounts || !deviceInfo)
        return std::nullopt;
    return TypingRecord(*id, *deviceId, *date, *dailyCount, *hourlyCounts, *deviceInfo);
}
