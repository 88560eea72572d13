// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/RestWrite.h"

#include "cloud/firestore/RestValue.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace RestWrite {

namespace {

// Builds the JSON of single writes for a commit. set(), merge() and update() share write(), which
// lets collect() walk the data once and split it into stored fields, mask paths and
// server-timestamp transforms. The mode decides what the mask names: nothing, the innermost
// fields, or the top-level fields. For {a: {b: 1}, c: 2}, merge() lists a.b and c, while update()
// lists a and c.
enum class Mask { none, leaves, topLevel };

// One instance is shared by the whole recursion, so paths found in nested maps end up in the same
// two lists.
struct Parts {
    QJsonArray mask;
    QJsonArray transforms;
};

QJsonObject mapValue(const QJsonObject& fields)
{
    return QJsonObject { { u"mapValue"_s, QJsonObject { { u"fields"_s, fields } } } };
}

// Fills `fields` from `data`, collecting the mask and the server-timestamp
// transforms on the way.
void collect(
    const FieldMap& data, const QStringList& prefix, Mask mode, QJsonObject& fields, Parts& parts)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const QStringList path = prefix + QStringList { it.key() };
        const FieldValue& value = it.value();
        // A marker goes into neither the fields nor the mask; its path in the transforms is what
        // causes the write.
        if (value.type() == FieldValue::Type::ServerTimestamp) {
            parts.transforms.append(QJsonObject { { u"fieldPath"_s, fieldPath(path) },
                { u"setToServerValue"_s, u"REQUEST_TIME"_s } });
            continue;
        }
        const FieldMap* map = value.toMap();
        // An empty map has no leaves to name, so it is treated as a leaf itself: the code below
        // writes it and masks its own path.
        if (map && mode == Mask::leaves && !map->isEmpty()) {
            // A merge reaches into nested maps; a map left empty by its
            // transforms writes nothing of its own.
            QJsonObject nested;
            collect(*map, path, Mask::leaves, nested, parts);
            if (!nested.isEmpty())
                fields.insert(it.key(), mapValue(nested));
            continue;
        }
        if (map) {
            QJsonObject nested;
            // The map is written whole, so its inner fields add no mask paths. Its markers are
            // still collected, under their full path.
            collect(*map, path, Mask::none, nested, parts);
            fields.insert(it.key(), mapValue(nested));
        } else {
            fields.insert(it.key(), RestValue::toJson(value));
        }
        if (mode != Mask::none)
            parts.mask.append(fieldPath(path));
    }
}

QJsonObject write(const QString& name, const FieldMap& data, Mask mode)
{
    QJsonObject fields;
    Parts parts;
    collect(data, {}, mode, fields, parts);
    QJsonObject result { { u"update"_s,
        QJsonObject { { u"name"_s, name }, { u"fields"_s, fields } } } };
    // Added even when empty, as in a merge of nothing but server timestamps: without a mask, the
    // write would replace the whole document.
    if (mode != Mask::none)
        result.insert(u"updateMask"_s, QJsonObject { { u"fieldPaths"_s, parts.mask } });
    if (!parts.transforms.isEmpty())
        result.insert(u"updateTransforms"_s, parts.transforms);
    return result;
}

} // namespace

QJsonObject set(const QString& name, const FieldMap& data)
{
    return write(name, data, Mask::none);
}

QJsonObject merge(const QString& name, const FieldMap& data)
{
    return write(name, data, Mask::leaves);
}

QJsonObject update(const QString& name, const FieldMap& data)
{
    QJsonObject result = write(name, data, Mask::topLevel);
    // Makes the commit fail if the document is missing, where it would otherwise be created.
    result.insert(u"currentDocument"_s, QJsonObject { { u"exists"_s, true } });
    return result;
}

QJsonObject remove(const QString& name)
{
    return QJsonObject { { u"delete"_s, name } };
}

QString fieldPath(const QStringList& segments)
{
    static const QRegularExpression simple(u"^[A-Za-z_][A-Za-z_0-9]*$"_s);
    QStringList quoted;
    for (const QString& segment : segments) {
        // Quoting keeps a dot inside a name apart from the separator: the segments a and b.c give
        // a.`b.c`.
        if (simple.match(segment).hasMatch()) {
            quoted.append(segment);
        } else {
            QString escaped = segment;
            // Backslashes go first; in the other order, the ones added before backticks would be
            // doubled. The name x`y becomes `x\`y`.
            escaped.replace(u'\\', u"\\\\"_s).replace(u'`', u"\\`"_s);
            quoted.append(u'`' + escaped + u'`');
        }
    }
    return quoted.join(u'.');
}

} // namespace RestWrite
