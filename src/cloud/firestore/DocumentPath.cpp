// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentPath.h"

#include <QUrl>

namespace DocumentPath {

namespace {

// Splits slash-separated paths into checked segments and tells documents from collections by
// whether the segment count is even or odd.
bool validSegment(const QString& segment)
{
    return !segment.isEmpty() && segment != u"." && segment != u"..";
}

std::optional<QStringList> segments(const QString& path, bool wantDocument)
{
    // Empty parts are kept by split(), so "a//b", "/a" and "" each yield an empty segment and are
    // refused.
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        if (!validSegment(part))
            return std::nullopt;
    }
    // "users/u1" has two segments and names a document; "users" has one and names a collection.
    if ((parts.size() % 2 == 0) != wantDocument)
        return std::nullopt;
    return parts;
}

} // namespace

std::optional<QStringList> document(const QString& path)
{
    return segments(path, true);
}

std::optional<QStringList> collection(const QString& path)
{
    return segments(path, false);
}

std::optional<QString> child(const QString& collectionPath, const QString& id)
{
    // A slash inside the id would add segments and make the result name something else.
    if (!validSegment(id) || id.contains(u'/') || !collection(collectionPath))
        return std::nullopt;
    return collectionPath + u'/' + id;
}

QByteArray encoded(const QStringList& segments)
{
    QByteArray path;
    for (const QString& segment : segments) {
        if (!path.isEmpty())
            path += '/';
        // A '/' inside a segment becomes %2F, so it cannot be taken for a separator.
        path += QUrl::toPercentEncoding(segment);
    }
    return path;
}

} // namespace DocumentPath
