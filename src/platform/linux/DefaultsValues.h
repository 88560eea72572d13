// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// How typed values are kept in the store's rows: a type name beside the
// value in the column type SQLite holds it in.
namespace DefaultsValues {

struct Encoded {
    QString type;
    QVariant stored;
};

// The row form of value; none for a type the store does not keep.
std::optional<Encoded> encode(const QVariant& value);
// The typed value of a row; invalid for an unknown type name.
QVariant decode(const QString& type, const QVariant& stored);

} // namespace DefaultsValues
