// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <variant>

class FieldValue;

// A document's fields by name, and an array of field values.
using FieldMap = QMap<QString, FieldValue>;
using FieldArray = QList<FieldValue>;

// Placeholder that the document store replaces with the time at which the
// server applied the write; it is never stored as a value.
struct ServerTimestamp {
    bool operator==(const ServerTimestamp&) const = default;
};

// One value of a document field, as the document store speaks it.
class FieldValue final {
public:
    enum class Type { Null, Bool, Integer, Double, String, Timestamp, Array, Map, ServerTimestamp };

    FieldValue() = default;
    FieldValue(std::nullptr_t) { }
    FieldValue(bool value)
        : m_value(value)
    {
    }
    FieldValue(int value)
        : m_value(qint64(value))
    {
    }
    FieldValue(qint64 value)
        : m_value(value)
    {
    }
    FieldValue(double value)
        : m_value(value)
    {
    }
    FieldValue(const QString& value)
        : m_value(value)
    {
    }
    FieldValue(const char16_t* value)
        : m_value(QString::fromUtf16(value))
    {
    }
    FieldValue(const QDateTime& value)
        : m_value(value)
    {
    }
    FieldValue(const FieldArray& value)
        : m_value(value)
    {
    }
    FieldValue(const FieldMap& value)
        : m_value(value)
    {
    }
    FieldValue(ServerTimestamp value)
        : m_value(value)
    {
    }

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Typed access; nullptr when the value holds another type.
    const bool* toBool() const { return std::get_if<bool>(&m_value); }
    const qint64* toInteger() const { return std::get_if<qint64>(&m_value); }
    const double* toDouble() const { return std::get_if<double>(&m_value); }
    const QString* toString() const { return std::get_if<QString>(&m_value); }
    const QDateTime* toTimestamp() const { return std::get_if<QDateTime>(&m_value); }
    const FieldArray* toArray() const { return std::get_if<FieldArray>(&m_value); }
    const FieldMap* toMap() const { return std::get_if<FieldMap>(&m_value); }

    bool operator==(const FieldValue& other) const;

private:
    // Order matches Type.
    std::variant<std::monostate, bool, qint64, double, QString, QDateTime, FieldArray, FieldMap,
        ServerTimestamp>
        m_value;
};

QDebug operator<<(QDebug debug, const FieldValue& value);
