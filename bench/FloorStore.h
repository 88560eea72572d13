// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The store write a counter cannot do without, through the SQLite C API with
// statements prepared once: per key-down BEGIN IMMEDIATE, data_version, the
// upsert of a record-sized value, COMMIT; WAL with synchronous=NORMAL, the
// same table as the application's store.
class FloorStore final {
public:
    explicit FloorStore(const std::string& file);
    ~FloorStore();
    FloorStore(const FloorStore&) = delete;
    FloorStore& operator=(const FloorStore&) = delete;

    void write(long count);

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_dataVersion = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    std::string m_value;
};
