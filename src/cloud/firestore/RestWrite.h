// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/FieldValue.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Writes of a `:commit` request in the JSON form of the Firestore REST API.
// `name` is the document's full resource name.
namespace RestWrite {

// The document becomes exactly `data`; server timestamps become transforms.
QJsonObject set(const QString& name, const FieldMap& data);
// The leaf fields of `data` are written (nested maps merge) and all others kept.
QJsonObject merge(const QString& name, const FieldMap& data);
// The top-level fields of `data` are replaced; the document must exist.
QJsonObject update(const QString& name, const FieldMap& data);
QJsonObject remove(const QString& name);

// A field path in the REST syntax: simple names as they are, others quoted
// in backticks with backslash escapes.
QString fieldPath(const QStringList& segments);

} // namespace RestWrite
