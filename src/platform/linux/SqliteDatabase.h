// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"
#include "base/StepResult.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <span>

struct sqlite3;
struct sqlite3_stmt;

// One connection to the user-defaults store file through the SQLite C API,
// with the statements of the defaults table prepared once. The journal is a
// write-ahead log kept small: checkpointed every megabyte and cut back after
// each, emptied when the store is quiet (checkpointIdle), and when a write
// finds no space on the file system, checkpointed and truncated at once
// before the write is tried again.
class SqliteDatabase final {
public:
    // A row as the table keeps it; an empty type stands for removing the key.
    struct Row {
        QString key;
        QString type;
        QVariant stored;
        // Written only if no other process changed the store since it was
        // last looked at.
        bool checked = false;
    };

    enum class Health { usable, damaged, unusable };

    struct HealthCheck {
        Health health;
        // Why it is not usable.
        QString detail;
    };

    struct Rows {
        // Every row read, also when the rest could not be.
        QList<Row> rows;
        // Failed when not every row could be read.
        StepResult status;
    };

    struct RowsById {
        // Every row found, in the order of their ids.
        QList<Row> rows;
        // Ids whose read failed.
        qsizetype unreadable = 0;
    };

    enum class Outcome { done, busy, noSpace, failed };

    struct WriteResult {
        Outcome outcome;
        // Another process committed since the version the write was given;
        // checked rows were then left out.
        bool moved = false;
        // data_version as read inside the write.
        qint64 version = -1;
        // What SQLite said when the outcome is not done.
        QString error {};
    };

    ~SqliteDatabase();
    Q_DISABLE_COPY_MOVE(SqliteDatabase)

    // Opens the existing file at path (nothing is created).
    static ReadResult<std::unique_ptr<SqliteDatabase>> open(const QString& path);

    // Whether the file is a database whose quick check passes.
    HealthCheck check();
    // Journal, synchronous mode, the table and the statements.
    StepResult configure();
    // How long a statement waits for another process's lock before it
    // reports the store busy.
    void setBusyWait(std::chrono::milliseconds wait);

    ReadResult<QVariant> read(const QString& key);
    Rows readAll();
    // The largest row id of the table, 0 when it is empty.
    ReadResult<qint64> largestRowId();
    // The rows with the ids 1 to last, each read alone, so that a damaged
    // page costs only the rows on it; failed when rows cannot be asked for
    // by id at all.
    ReadResult<RowsById> readEachRow(qint64 last);
    // data_version of this connection; -1 when it cannot be read.
    qint64 dataVersion();
    // The rows in one immediate transaction with the look at data_version.
    WriteResult write(std::span<const Row> rows, qint64 seenVersion);
    // Copies the whole journal into the file and empties it; false when
    // another connection was in the way (it is then left for the next time).
    bool checkpointIdle();

private:
    class Statement;
    explicit SqliteDatabase(sqlite3* db);
    WriteResult attempt(std::span<const Row> rows, qint64 seenVersion);
    StepResult exec(const char* sql);
    // result with the outcome and what SQLite said of the failed step.
    WriteResult failure(int code, WriteResult result);
    void rollbackIfOpen();
    // Checkpoints the whole journal into the file and truncates it, and
    // keeps the journal smaller from now on.
    void makeRoom();

    sqlite3* m_db;
    std::unique_ptr<Statement> m_select;
    std::unique_ptr<Statement> m_all;
    std::unique_ptr<Statement> m_upsert;
    std::unique_ptr<Statement> m_remove;
    std::unique_ptr<Statement> m_dataVersion;
    std::unique_ptr<Statement> m_begin;
    std::unique_ptr<Statement> m_commit;
};
