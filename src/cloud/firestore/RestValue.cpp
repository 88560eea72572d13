// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/RestValue.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace RestValue {

namespace {

// Converts field values to the typed JSON of the Firestore REST API and back. Each value is an
// object with a single key that names its kind, and arrays and maps recurse through toJson() and
// fromJson(). Reading is strict for a single value, which is refused if malformed, but lenient for
// a set of fields, where unreadable ones are dropped. toJson() cannot report a failure, so
// problemWriting() is the check to run before it.
QJsonObject wrap(const QString& kind, const QJsonValue& value)
{
    return QJsonObject { { kind, value } };
}

// JSON has no NaN or infinities; the REST mapping spells them as strings.
QJsonValue doubleJson(double value)
{
    // Tested apart from the infinities, because NaN has no sign to choose a text by and compares
    // false with everything.
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    return value;
}

std::optional<double> doubleFromJson(const QJsonValue& json)
{
    // Holds for whole JSON numbers too, so a doubleValue of 3 is read as 3.0. Anything but a
    // number or one of the three texts below gives none.
    if (json.isDouble())
        return json.toDouble();
    const QString text = json.toString();
    if (text == u"NaN")
        return std::nan("");
    if (text == u"Infinity")
        return HUGE_VAL;
    if (text == u"-Infinity")
        return -HUGE_VAL;
    return std::nullopt;
}

std::optional<qint64> integerFromJson(const QJsonValue& json)
{
    bool ok = false;
    qint64 value = 0;
    if (json.isString()) {
        // The usual form. Text that is not a decimal integer, or is out of qint64's range, clears
        // ok.
        value = json.toString().toLongLong(&ok);
    } else if (json.isDouble()) {
        const double number = json.toDouble();
        // Plain numbers are accepted if whole and below 9.0e15, just under 2^53 (about 9.007e15),
        // up to which a double holds integers exactly. So 5.0 gives 5, while 5.5 and 1e16 give
        // none.
        ok = std::trunc(number) == number && std::abs(number) < 9.0e15;
        // Converting a number out of qint64's range is undefined.
        if (ok)
            value = qint64(number);
    }
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<FieldValue> arrayFromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonValue values = json.toObject().value(u"values");
    // An empty array comes without "values", which is also how toJson() writes one; a "values" of
    // another type is malformed.
    if (values.isUndefined())
        return FieldValue(FieldArray {});
    if (!values.isArray())
        return std::nullopt;
    FieldArray array;
    for (const QJsonValue& element : values.toArray()) {
        std::optional<FieldValue> value = fromJson(element);
        // One unreadable element fails the whole array, since leaving it out would shift the
        // positions of those after it. Fields of a map are dropped one by one instead.
        if (!value)
            return std::nullopt;
        array.append(std::move(*value));
    }
    return FieldValue(array);
}

} // namespace

QJsonObject toJson(const FieldValue& value)
{
    if (const bool* flag = value.toBool())
        return wrap(u"booleanValue"_s, *flag);
    // Written as text because a JSON number may be read as a double, which cannot hold
    // 9007199254740993 and would turn it into 9007199254740992.
    if (const qint64* integer = value.toInteger())
        return wrap(u"integerValue"_s, QString::number(*integer));
    if (const double* number = value.toDouble())
        return wrap(u"doubleValue"_s, doubleJson(*number));
    if (const QString* text = value.toString())
        return wrap(u"stringValue"_s, *text);
    if (const QDateTime* moment = value.toTimestamp())
        return wrap(u"timestampValue"_s, timestampText(*moment));
    if (const FieldArray* array = value.toArray()) {
        QJsonArray values;
        for (const FieldValue& element : *array)
            values.append(toJson(element));
        return wrap(u"arrayValue"_s,
            values.isEmpty() ? QJsonObject {} : QJsonObject { { u"values"_s, values } });
    }
    if (const FieldMap* map = value.toMap())
        return wrap(u"mapValue"_s, QJsonObject { { u"fields"_s, toJson(*map) } });
    // Null, and the server-timestamp marker, which problemWriting() keeps out.
    return wrap(u"nullValue"_s, QJsonValue::Null);
}

QJsonObject toJson(const FieldMap& fields)
{
    QJsonObject json;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        json.insert(it.key(), toJson(it.value()));
    return json;
}

std::optional<FieldValue> fromJson(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    // A value names exactly one kind. This also refuses JSON that is not an object, as toObject()
    // is then empty, and it makes constBegin() valid below.
    if (object.size() != 1)
        return std::nullopt;
    const QString kind = object.constBegin().key();
    const QJsonValue inner = object.constBegin().value();
    if (kind == u"nullValue")
        return FieldValue();
    if (kind == u"booleanValue")
        return inner.isBool() ? std::optional(FieldValue(inner.toBool())) : std::nullopt;
    if (kind == u"integerValue") {
        const std::optional<qint64> number = integerFromJson(inner);
        return number ? std::optional(FieldValue(*number)) : std::nullopt;
    }
    if (kind == u"doubleValue") {
        const std::optional<double> number = doubleFromJson(inner);
        return number ? std::optional(FieldValue(*number)) : std::nullopt;
    }
    if (kind == u"stringValue")
        return inner.isString() ? std::optional(FieldValue(inner.toString())) : std::nullopt;
    // Text that is missing or not a string reads as empty, does not match the pattern and so gives
    // none.
    if (kind == u"timestampValue") {
        const QDateTime moment = timestampFromText(inner.toString());
        return moment.isValid() ? std::optional(FieldValue(moment)) : std::nullopt;
    }
    if (kind == u"arrayValue")
        return arrayFromJson(inner);
    if (kind == u"mapValue") {
        if (!inner.isObject())
            return std::nullopt;
        // A map without "fields" is an empty map, not an error. Unreadable entries inside it are
        // left out, so writing such a map back whole would lose them.
        return FieldValue(fieldsFromJson(inner.toObject().value(u"fields")));
    }
    return std::nullopt;
}

FieldMap fieldsFromJson(const QJsonValue& json)
{
    FieldMap fields;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The caller is not told which names were skipped.
        if (std::optional<FieldValue> value = fromJson(it.value()))
            fields.insert(it.key(), std::move(*value));
    }
    return fields;
}

std::optional<QString> problemWriting(const FieldValue& value)
{
    if (const QDateTime* moment = value.toTimestamp(); moment && !moment->isValid())
        return u"A timestamp value is not a valid date and time."_s;
    if (const FieldArray* array = value.toArray()) {
        for (const FieldValue& element : *array) {
            // Tested before the recursive call, because problemWriting() finds no fault with a
            // marker passed to it directly.
            if (element.type() == FieldValue::Type::ServerTimestamp)
                return u"A server timestamp cannot be stored inside an array."_s;
            if (std::optional<QString> problem = problemWriting(element))
                return problem;
        }
    }
    if (const FieldMap* map = value.toMap()) {
        // Iterating a QMap yields its values, so the text returned does not say which field is at
        // fault.
        for (const FieldValue& element : *map) {
            if (std::optional<QString> problem = problemWriting(element))
                return problem;
        }
    }
    return std::nullopt;
}

QString timestampText(const QDateTime& moment)
{
    // Converting first makes the text end in Z: 12:00:00.5 at +02:00 is written as 10:00:00.500Z.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timestampFromText(const QString& text)
{
    // The zone is required, since a time without one would be read as local time. Groups: date and
    // time, fraction digits, zone.
    static const QRegularExpression rfc3339(
        uR"(^(\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?([Zz]|[+-]\d{2}:\d{2})$)"_s);
    const QRegularExpressionMatch match = rfc3339.match(text);
    if (!match.hasMatch())
        return {};
    // Pads and then cuts to exactly three digits: "5" becomes "5000" and then "500", "123456789"
    // becomes "123", and no fraction becomes "000".
    const QString millis = QString(match.captured(2) + u"000"_s).left(3);
    const QString zone = match.captured(3).toUpper();
    const QString normal = match.captured(1).toUpper() + u'.' + millis + zone;
    QDateTime moment = QDateTime::fromString(normal, Qt::ISODateWithMs);
    // The pattern checks only the shape, so a month of 13 gets this far and is refused here.
    // Offsets are converted to UTC.
    return moment.isValid() ? moment.toUTC() : QDateTime();
}

} // namespace RestValue
