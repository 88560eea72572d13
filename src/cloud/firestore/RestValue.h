// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/FieldValue.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// Field values in the JSON form of the Firestore REST API (`Value`).
namespace RestValue {

// The REST form of a value. A server-timestamp marker has no stored form:
// callers turn it into a field transform first (see RestWrite).
QJsonObject toJson(const FieldValue& value);
// A map of fields in REST form, as under "fields" of a document or map value.
QJsonObject toJson(const FieldMap& fields);

// The value a REST `Value` holds; none for kinds this client does not model
// (bytes, references, geo points) or a malformed value.
std::optional<FieldValue> fromJson(const QJsonValue& json);
// The fields of a REST "fields" object; fields that cannot be read are left out.
FieldMap fieldsFromJson(const QJsonValue& json);

// Why a value cannot be written, or none: a timestamp that is not valid, or a
// server-timestamp marker inside an array.
std::optional<QString> problemWriting(const FieldValue& value);

// RFC 3339 text of a moment in UTC with milliseconds, and its reading
// (fractions beyond milliseconds are cut).
QString timestampText(const QDateTime& moment);
QDateTime timestampFromText(const QString& text);

} // namespace RestValue
