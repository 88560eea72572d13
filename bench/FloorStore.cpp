// SPDX-License-Identifier: GPL-3.0-or-later
#include "FloorStore.h"

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// Rewrites a single row in a transaction of its own at each write(). The constructor creates the
// table and prepares four statements, aborting the process if the open or a preparation fails;
// write() builds the value and passes the statements to run() in a fixed order, with the upsert
// between begin and commit.
sqlite3_stmt* prepared(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "floor store: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    return statement;
}

void run(sqlite3_stmt* statement)
{
    // Rows are read and dropped, as from data_version; the reset then lets the statement be bound
    // and stepped again.
    while (sqlite3_step(statement) == SQLITE_ROW) { }
    sqlite3_reset(statement);
}

} // namespace

FloorStore::FloorStore(const std::string& file)
{
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
        std::abort();
    sqlite3_exec(m_db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE IF NOT EXISTS "
        "defaults (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
        nullptr, nullptr, nullptr);
    // Preparing the upsert looks up its table, so this has to follow the creation above.
    m_begin = prepared(m_db, "BEGIN IMMEDIATE");
    m_dataVersion = prepared(m_db, "PRAGMA data_version");
    m_upsert = prepared(m_db,
        "INSERT INTO defaults (key, type, value) VALUES ('typing_record_floor', 'data', ?) "
        "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    m_commit = prepared(m_db, "COMMIT");
}

FloorStore::~FloorStore()
{
    // sqlite3_close() refuses to close a connection that still has unfinalized statements.
    for (sqlite3_stmt* statement : { m_begin, m_dataVersion, m_upsert, m_commit })
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void FloorStore::write(long count)
{
    // About the size of a day's record in its stored form.
    m_value = "{\"dailyCount\":" + std::to_string(count) + ",\"hourlyCounts\":[";
    for (int hour = 0; hour < 24; ++hour)
        m_value += hour ? ",0" : "0";
    m_value += "],\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"deviceId\":\"bench\"}";
    run(m_begin);
    run(m_dataVersion);
    // SQLITE_STATIC makes SQLite read m_value in place, so the string must stay unchanged until
    // the upsert has run.
    sqlite3_bind_blob(m_upsert, 1, m_value.data(), int(m_value.size()), SQLITE_STATIC);
    run(m_upsert);
    run(m_commit);
}
