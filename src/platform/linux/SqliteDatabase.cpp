// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SqliteDatabase.h"

#include "platform/linux/DefaultsValues.h"

#include <QFile>

#include <cerrno>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The journal is checkpointed once it holds this many pages (4 KiB each; a
// key-down's write adds one or two), and cut back to this size after: below
// the size of a store that holds ten years of records. Each checkpoint syncs
// the file twice, so this is also how often a long burst of typing pays for
// that; a quiet store is checkpointed whole (checkpointIdle) long before.
constexpr int walPages = 256;
// After a write found the file system full: as small as still sensible.
constexpr int smallWalPages = 8;
constexpr int pageSize = 4096;

QByteArray walPragmas(int pages)
{
    return "PRAGMA wal_autocheckpoint=" + QByteArray::number(pages)
        + "; PRAGMA journal_size_limit=" + QByteArray::number(pages * pageSize);
}

// Once per process, before the library's first use (later it refuses and
// keeps its defaults). Each connection's page cache would take memory for 20
// pages at once, and so would the temporary database of its integrity check:
// pages are taken as they are read instead.
void configureLibrary()
{
    static const int once = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    Q_UNUSED(once);
}

} // namespace

// A statement prepared once and run many times; its text and blob bindings
// point into the caller's values, which outlive the step.
class SqliteDatabase::Statement final {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr)
            != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Q_DISABLE_COPY_MOVE(Statement)

    bool isValid() const { return m_statement != nullptr; }

    void bind(int index, const QString& text)
    {
        sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    }

    void bind(int index, const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const auto* bytes = static_cast<const QByteArray*>(value.constData());
            sqlite3_bind_blob(
                m_statement, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QString:
            bind(index, *static_cast<const QString*>(value.constData()));
            break;
        case QMetaType::LongLong:
            sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        default:
            sqlite3_bind_null(m_statement, index);
        }
    }

    int step() { return sqlite3_step(m_statement); }
    void reset() { sqlite3_reset(m_statement); }

    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }

    QString text(int column) const
    {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(chars, sqlite3_column_bytes(m_statement, column));
    }

    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_statement, column);
        case SQLITE_TEXT:
            return text(column);
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(m_statement, column);
            const int size = sqlite3_column_bytes(m_statement, column);
            return bytes ? QByteArray(static_cast<const char*>(bytes), size) : QByteArray("");
        }
        default:
            return {};
        }
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

SqliteDatabase::SqliteDatabase(sqlite3* db)
    : m_db(db)
{
}

SqliteDatabase::~SqliteDatabase()
{
    for (std::unique_ptr<Statement>* statement :
        { &m_select, &m_all, &m_upsert, &m_remove, &m_dataVersion, &m_begin, &m_commit })
        statement->reset();
    sqlite3_close(m_db);
}

ReadResult<std::unique_ptr<SqliteDatabase>> SqliteDatabase::open(const QString& path)
{
    configureLibrary();
    using Opened = ReadResult<std::unique_ptr<SqliteDatabase>>;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString error
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close(db);
        return Opened::failed(error);
    }
    sqlite3_extended_result_codes(db, 1);
    return Opened::found(std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db)));
}

SqliteDatabase::HealthCheck SqliteDatabase::check()
{
    Statement quickCheck(m_db, "PRAGMA quick_check");
    const int code = quickCheck.isValid() ? quickCheck.step() : sqlite3_errcode(m_db);
    if (code == SQLITE_ROW) {
        const QString first = quickCheck.text(0);
        if (first == u"ok")
            return { Health::usable, {} };
        return { Health::damaged, u"integrity check: "_s + first };
    }
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return { Health::damaged, detail };
    // Held by another process for longer than the wait: not damage.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return { Health::usable, detail };
    default:
        return { Health::unusable, detail };
    }
}

StepResult SqliteDatabase::configure()
{
    const QByteArray journalSize = walPragmas(walPages);
    for (const char* sql :
        { "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", journalSize.constData(),
            "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, "
            "type TEXT NOT NULL, value)" }) {
        if (StepResult ran = exec(sql); ran.isFailed())
            return ran;
    }
    // A new store's pages are in the journal only: they go into the file
    // now, while there is room, as a checkpoint needs the room for them.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    m_select = std::make_unique<Statement>(m_db, "SELECT type, value FROM defaults WHERE key = ?");
    m_all = std::make_unique<Statement>(m_db, "SELECT key, type, value FROM defaults");
    m_upsert = std::make_unique<Statement>(m_db,
        "INSERT INTO defaults (key, type, value) VALUES (?, ?, ?) "
        "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    m_remove = std::make_unique<Statement>(m_db, "DELETE FROM defaults WHERE key = ?");
    m_dataVersion = std::make_unique<Statement>(m_db, "PRAGMA data_version");
    // Immediate: the look at data_version sees every other commit.
    m_begin = std::make_unique<Statement>(m_db, "BEGIN IMMEDIATE");
    m_commit = std::make_unique<Statement>(m_db, "COMMIT");
    for (const auto* statement :
        { &m_select, &m_all, &m_upsert, &m_remove, &m_dataVersion, &m_begin, &m_commit }) {
        if (!(*statement)->isValid())
            return StepResult::failed(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return StepResult::done();
}

void SqliteDatabase::setBusyWait(std::chrono::milliseconds wait)
{
    sqlite3_busy_timeout(m_db, int(wait.count()));
}

StepResult SqliteDatabase::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return StepResult::done();
    const StepResult failed
        = StepResult::failed(QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)));
    sqlite3_free(message);
    return failed;
}

ReadResult<QVariant> SqliteDatabase::read(const QString& key)
{
    m_select->bind(1, key);
    const int code = m_select->step();
    std::optional<ReadResult<QVariant>> result;
    if (code == SQLITE_ROW)
        result = ReadResult<QVariant>::found(
            DefaultsValues::decode(m_select->text(0), m_select->value(1)));
    else if (code != SQLITE_DONE)
        result = ReadResult<QVariant>::failed(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Ends the read transaction, which would otherwise pin an old snapshot.
    m_select->reset();
    return result ? *result : ReadResult<QVariant>::absent();
}

SqliteDatabase::Rows SqliteDatabase::readAll()
{
    Rows all { {}, StepResult::done() };
    int code = SQLITE_ROW;
    while ((code = m_all->step()) == SQLITE_ROW)
        all.rows.append({ m_all->text(0), m_all->text(1), m_all->value(2) });
    if (code != SQLITE_DONE)
        all.status = StepResult::failed(QString::fromUtf8(sqlite3_errmsg(m_db)));
    m_all->reset();
    return all;
}

ReadResult<qint64> SqliteDatabase::largestRowId()
{
    Statement largest(m_db, "SELECT max(rowid) FROM defaults");
    if (!largest.isValid() || largest.step() != SQLITE_ROW)
        return ReadResult<qint64>::failed(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return ReadResult<qint64>::found(largest.integer(0));
}

ReadResult<SqliteDatabase::RowsById> SqliteDatabase::readEachRow(qint64 last)
{
    Statement byId(m_db, "SELECT key, type, value FROM defaults WHERE rowid = ?");
    if (!byId.isValid())
        return ReadResult<RowsById>::failed(QString::fromUtf8(sqlite3_errmsg(m_db)));
    RowsById found;
    for (qint64 id = 1; id <= last; ++id) {
        byId.bind(1, QVariant(id));
        const int code = byId.step();
        if (code == SQLITE_ROW)
            found.rows.append({ byId.text(0), byId.text(1), byId.value(2) });
        else if (code != SQLITE_DONE)
            ++found.unreadable;
        byId.reset();
    }
    return ReadResult<RowsById>::found(std::move(found));
}

qint64 SqliteDatabase::dataVersion()
{
    const qint64 version = m_dataVersion->step() == SQLITE_ROW ? m_dataVersion->integer(0) : -1;
    m_dataVersion->reset();
    return version;
}

SqliteDatabase::WriteResult SqliteDatabase::write(std::span<const Row> rows, qint64 seenVersion)
{
    WriteResult result = attempt(rows, seenVersion);
    if (result.outcome == Outcome::noSpace) {
        makeRoom();
        result = attempt(rows, seenVersion);
    }
    return result;
}

SqliteDatabase::WriteResult SqliteDatabase::attempt(std::span<const Row> rows, qint64 seenVersion)
{
    WriteResult result { Outcome::done };
    int code = m_begin->step();
    m_begin->reset();
    if (code != SQLITE_DONE)
        return failure(code, std::move(result));
    result.version = dataVersion();
    result.moved = result.version != seenVersion;
    for (const Row& row : rows) {
        if (row.checked && result.moved)
            continue;
        Statement& statement = row.type.isEmpty() ? *m_remove : *m_upsert;
        statement.bind(1, row.key);
        if (!row.type.isEmpty()) {
            statement.bind(2, row.type);
            statement.bind(3, row.stored);
        }
        code = statement.step();
        if (code != SQLITE_DONE) {
            result = failure(code, std::move(result));
            statement.reset();
            rollbackIfOpen();
            return result;
        }
        statement.reset();
    }
    code = m_commit->step();
    if (code != SQLITE_DONE) {
        result = failure(code, std::move(result));
        m_commit->reset();
        rollbackIfOpen();
        return result;
    }
    m_commit->reset();
    return result;
}

SqliteDatabase::WriteResult SqliteDatabase::failure(int code, WriteResult result)
{
    result.error = QString::fromUtf8(sqlite3_errmsg(m_db));
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        result.outcome = Outcome::busy;
        break;
    case SQLITE_FULL:
        result.outcome = Outcome::noSpace;
        break;
    case SQLITE_IOERR:
        result.outcome = sqlite3_system_errno(m_db) == ENOSPC ? Outcome::noSpace : Outcome::failed;
        break;
    default:
        result.outcome = Outcome::failed;
    }
    return result;
}

void SqliteDatabase::rollbackIfOpen()
{
    // Some failures end the transaction themselves. What failed is already
    // said: the rollback's own answer adds nothing.
    if (!sqlite3_get_autocommit(m_db)) {
        [[maybe_unused]] const StepResult rolledBack = exec("ROLLBACK");
    }
}

bool SqliteDatabase::checkpointIdle()
{
    return sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr)
        == SQLITE_OK;
}

void SqliteDatabase::makeRoom()
{
    rollbackIfOpen();
    // The thread's checkpoint may be running: it ends within a moment.
    for (int attempt = 0; attempt < 20
         && sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr)
             == SQLITE_BUSY;
         ++attempt)
        sqlite3_sleep(5);
    // A journal that stays large is no reason to give up the write.
    [[maybe_unused]] const StepResult smaller = exec(walPragmas(smallWalPages).constData());
}
