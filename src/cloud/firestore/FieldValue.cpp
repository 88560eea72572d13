// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/FieldValue.h"

#include <QDebug>

// Compares field values and prints them for debugging. Values are equal only when type and content
// both match, so integer 1 differs from double 1.0.
bool FieldValue::operator==(const FieldValue& other) const
{
    return m_value == other.m_value;
}

QDebug operator<<(QDebug debug, const FieldValue& value)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    // type() is the index of the alternative held, so the pointer dereferenced in each case is not
    // null.
    switch (value.type()) {
    case FieldValue::Type::Null:
        return debug << "null";
    case FieldValue::Type::Bool:
        return debug << *value.toBool();
    case FieldValue::Type::Integer:
        return debug << *value.toInteger();
    case FieldValue::Type::Double:
        return debug << *value.toDouble();
    case FieldValue::Type::String:
        return debug << *value.toString();
    case FieldValue::Type::Timestamp:
        return debug << *value.toTimestamp();
    case FieldValue::Type::Array:
        return debug << *value.toArray();
    case FieldValue::Type::Map:
        return debug << *value.toMap();
    case FieldValue::Type::ServerTimestamp:
        return debug << "serverTimestamp";
    }
    return debug;
}
