// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DefaultsSalvage.h"

#include "platform/linux/DefaultsValues.h"
#include "platform/linux/SqliteDatabase.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace DefaultsSalvage {
namespace {

// Beyond this many row ids the file is not one this program wrote.
constexpr qint64 maxRowIds = 2'000'000;

// The rows found, less those without a key, with a value that cannot be
// decoded, or with a key seen before: those count as lost.
Result keepSound(const SqliteDatabase::RowsById& found)
{
    Result result { {}, found.unreadable, true };
    QSet<QString> seen;
    for (const SqliteDatabase::Row& row : found.rows) {
        if (row.key.isEmpty() || !DefaultsValues::decode(row.type, row.stored).isValid()
            || seen.contains(row.key)) {
            ++result.lost;
            continue;
        }
        seen.insert(row.key);
        result.rows.append({ row.key, row.type, row.stored });
    }
    return result;
}

Result readCopy(const QString& copy)
{
    const ReadResult<std::unique_ptr<SqliteDatabase>> opened = SqliteDatabase::open(copy);
    if (!opened.hasValue())
        return {};
    SqliteDatabase& db = *opened.value();
    const ReadResult<qint64> last = db.largestRowId();
    if (!last.hasValue() || last.value() > maxRowIds)
        return {};
    const ReadResult<SqliteDatabase::RowsById> found = db.readEachRow(last.value());
    // The rows were counted but cannot be asked for one by one.
    if (!found.hasValue())
        return { {}, 0, true };
    return keepSound(found.value());
}

} // namespace

Result readRows(const QString& path)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString copy = dir.filePath(u"damaged.sqlite3"_s);
    if (!QFile::copy(path, copy))
        return {};
    // The journal holds the latest writes; without -shm SQLite rebuilds it.
    if (QFile::exists(path + u"-wal"_s))
        QFile::copy(path + u"-wal"_s, copy + u"-wal"_s);
    return readCopy(copy);
}

} // namespace DefaultsSalvage
