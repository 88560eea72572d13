// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DefaultsSalvage.h"

#include "platform/linux/DefaultsValues.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>

using namespace Qt::StringLiterals;

namespace DefaultsSalvage {
namespace {

// Beyond this many row ids the file is not one this program wrote.
constexpr qint64 maxRowIds = 2'000'000;

std::optional<qint64> largestRowId(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT max(rowid) FROM defaults"_s) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

void readEach(QSqlDatabase& db, qint64 last, Result& result)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT key, type, value FROM defaults WHERE rowid = ?"_s))
        return;
    QSet<QString> seen;
    for (qint64 id = 1; id <= last; ++id) {
        query.bindValue(0, id);
        if (!query.exec()) {
            ++result.lost;
            continue;
        }
        if (query.next()) {
            Row row { query.value(0).toString(), query.value(1).toString(), query.value(2) };
            if (row.key.isEmpty() || !DefaultsValues::decode(row.type, row.stored).isValid()
                || seen.contains(row.key))
                ++result.lost;
            else {
                seen.insert(row.key);
                result.rows.append(std::move(row));
            }
        }
        query.finish();
    }
}

Result readCopy(const QString& copy)
{
    static std::atomic<int> next { 0 };
    const QString name = u"tallyra-salvage-"_s + QString::number(next.fetch_add(1));
    Result result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(copy);
        if (db.open()) {
            if (const std::optional<qint64> last = largestRowId(db); last && *last <= maxRowIds) {
                result.readable = true;
                readEach(db, *last, result);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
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
