// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Slash-separated paths of documents and collections from the database root.
// Segments are data: they are never read as "." or "..", and each is
// percent-encoded on its own when it goes into a request URL.
namespace DocumentPath {

// The segments of a document path (an even number, at least two); none when
// the path does not name a document or has an empty, "." or ".." segment.
std::optional<QStringList> document(const QString& path);
// The same for a collection path (an odd number of segments).
std::optional<QStringList> collection(const QString& path);

// The path of the document `id` in the collection at `collectionPath`; none
// when `id` is not a single valid segment.
std::optional<QString> child(const QString& collectionPath, const QString& id);

// Segments percent-encoded one by one and joined with '/'.
QByteArray encoded(const QStringList& segments);

} // namespace DocumentPath
