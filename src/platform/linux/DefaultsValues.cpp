// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DefaultsValues.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace DefaultsValues {
namespace {

// encode() writes these names and decode() compares them, so changing one makes rows stored under
// the old name decode to an invalid value.
constexpr auto typeData = "data"_L1;
constexpr auto typeBool = "bool"_L1;
constexpr auto typeString = "string"_L1;
constexpr auto typeInteger = "integer"_L1;
constexpr auto typeDouble = "double"_L1;

} // namespace

std::optional<Encoded> encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // A null array would be bound as NULL; store it as empty data.
        const QByteArray bytes = value.toByteArray();
        return Encoded { typeData, bytes.isNull() ? QByteArray("") : bytes };
    }
    case QMetaType::Bool:
        // Only the type name tells this from an integer; decode() takes any non-zero number as
        // true.
        return Encoded { typeBool, qint64(value.toBool() ? 1 : 0) };
    case QMetaType::QString: {
        const QString text = value.toString();
        return Encoded { typeString, text.isNull() ? u""_s : text };
    }
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // The types above fit in qint64, and their width and sign are not kept: a UInt of 7 comes
        // back as a qlonglong of 7.
        return Encoded { typeInteger, value.toLongLong() };
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The largest value kept is 9223372036854775807; one more is refused, as it would wrap to
        // a negative number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return Encoded { typeInteger, value.toLongLong() };
    case QMetaType::Float:
    case QMetaType::Double:
        // A float is widened here and comes back as a double.
        return Encoded { typeDouble, value.toDouble() };
    default:
        return std::nullopt;
    }
}

// Validity depends on the type name alone: under a known name, a value that does not convert
// becomes the conversion's default, such as 0 for an integer, and the result is still valid.
QVariant decode(const QString& type, const QVariant& stored)
{
    if (type == typeData)
        return stored.isNull() ? QByteArray("") : stored.toByteArray();
    if (type == typeBool)
        return stored.toLongLong() != 0;
    if (type == typeString)
        return stored.isNull() ? u""_s : stored.toString();
    if (type == typeInteger)
        return stored.toLongLong();
    if (type == typeDouble) // SQLite keeps NaN as NULL
        return stored.isNull() ? std::numeric_limits<double>::quiet_NaN() : stored.toDouble();
    return {};
}

} // namespace DefaultsValues
