/*
 * Keeps typed settings in one SQLite table, a row per key with a type name beside the value. The
 * constructor tries the file first, moving a damaged one aside, and falls back to an in-memory
 * database when the file cannot be used. Writes pass through encode() and write(), reads through
 * decode(), and both run prepared statements kept in Connection under its mutex. Change signals
 * are emitted after that mutex is released. Failures are reported on stderr, and a failed read
 * looks like an absent key.
 */
#include "platform/defaults/SqliteUserDefaults.h"

#include "platform/console/Console.h"
#include "platform/defaults/DefaultsFile.h"
#include "platform/files/FileLock.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// SQLite primary result codes (the driver reports extended ones).
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// How long a statement waits for another process's lock on the file.
constexpr std::chrono::milliseconds busyTimeout { std::chrono::seconds(10) };

// These names are written into the type column, so renaming one makes existing rows of that type
// unreadable.
constexpr auto typeData = "data"_L1;
constexpr auto typeBool = "bool"_L1;
constexpr auto typeString = "string"_L1;
constexpr auto typeInteger = "integer"_L1;
constexpr auto typeDouble = "double"_L1;

void report(const QString& message)
{
    Console::printLine(stderr, u"tallyra: "_s + message);
}

int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The low byte of an extended code is its primary code: 261 & 0xff is 5, busy. A code that is
    // not a number gives -1, which matches none of the constants.
    return ok ? code & 0xff : -1;
}

// What one row holds besides its key; stored is bound as it is.
struct Encoded {
    QString type;
    QVariant stored;
};

std::optional<Encoded> encode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // A null array would be bound as NULL; store it as empty data.
        const QByteArray bytes = value.toByteArray();
        return Encoded { typeData, bytes.isNull() ? QByteArray("") : bytes };
    }
    // SQLite has no bool of its own, so the type name is what tells true from the integer 1.
    case QMetaType::Bool:
        return Encoded { typeBool, qint64(value.toBool() ? 1 : 0) };
    case QMetaType::QString: {
        const QString text = value.toString();
        return Encoded { typeString, text.isNull() ? u""_s : text };
    }
    // Every value of these types fits in a qint64, so no range check is needed.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Encoded { typeInteger, value.toLongLong() };
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // SQLite integers are signed 64-bit: 9223372036854775807 is stored, one more is refused
        // rather than wrapped to a negative number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return Encoded { typeInteger, value.toLongLong() };
    case QMetaType::Float:
    case QMetaType::Double:
        return Encoded { typeDouble, value.toDouble() };
    default:
        return std::nullopt;
    }
}

// Reverses encode(). An unknown type name gives an invalid QVariant, which value() passes on as
// absent and dictionaryRepresentation() leaves out.
QVariant decode(const QString& type, const QVariant& stored)
{
    if (type == typeData)
        return stored.isNull() ? QByteArray("") : stored.toByteArray();
    if (type == typeBool)
        return stored.toLongLong() != 0;
    if (type == typeString)
        return stored.isNull() ? u""_s : stored.toString();
    if (type == typeInteger)
        return stored.toLongLong();
    if (type == typeDouble) // SQLite keeps NaN as NULL
        return stored.isNull() ? std::numeric_limits<double>::quiet_NaN() : stored.toDouble();
    return {};
}

// Decides what openFile() does with the file: use it, move it aside for a new one, or leave it in
// place and work in memory.
enum class Health { usable, damaged, unusable };

// The detail is for the report and stays empty when the store is usable.
struct Check {
    Health health;
    QString detail;
};

Check checkHealth(QSqlDatabase& db)
{
    // SQLite does not read the file's content when opening it, so damage shows only in the first
    // statement. The connection stays open for configure().
    if (!db.open())
        return { Health::unusable, db.lastError().text() };
    QSqlQuery query(db);
    if (!query.exec(u"PRAGMA quick_check"_s)) {
        const int code = primaryCode(query.lastError());
        if (code == sqliteNotADatabase || code == sqliteCorrupt)
            return { Health::damaged, query.lastError().databaseText() };
        // Held by another process for longer than the timeout: not damage.
        if (code == sqliteBusy || code == sqliteLocked)
            return { Health::usable, {} };
        return { Health::unusable, query.lastError().text() };
    }
    // A sound database gives the single row "ok"; otherwise each row describes a problem, and the
    // first is enough for the report. No row at all counts as damage.
    const QString first = query.next() ? query.value(0).toString() : QString();
    if (first == u"ok")
        return { Health::usable, {} };
    return { Health::damaged, u"integrity check: "_s + first };
}

QString connectionName()
{
    // Qt keeps connections in a process-wide table by name, and adding a name again replaces the
    // earlier connection. The counter gives each Connection its own, as in tallyra-defaults-0 and
    // tallyra-defaults-1.
    static std::atomic<int> next { 0 };
    return u"tallyra-defaults-"_s + QString::number(next.fetch_add(1));
}

} // namespace

// One database connection with its prepared statements and the state shared by readers and
// writers. The constructor only names the database; open() and configure() must follow before the
// statements can be used.
struct SqliteUserDefaults::Connection {
    Q_DISABLE_COPY_MOVE(Connection)

    explicit Connection(const QString& databaseName)
        : name(connectionName())
        , db(QSqlDatabase::addDatabase(u"QSQLITE"_s, name))
    {
        db.setDatabaseName(databaseName);
        // Connect options take effect at open(), so they have to be set before it.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(busyTimeout.count()));
    }

    ~Connection()
    {
        // The order matters: statements go before the database closes, and db lets go of its
        // handle before removeDatabase(), which otherwise warns that the connection is still in
        // use.
        for (QSqlQuery* statement : { &select, &all, &upsert, &remove })
            *statement = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Returns an empty string when the store is ready, else what failed.
    QString configure()
    {
        QSqlQuery query(db);
        // With WAL, readers do not block the writer, and NORMAL may lose the latest commits in a
        // power cut without corrupting the file. The value column has no declared type, so SQLite
        // keeps each value in the form it was bound in.
        for (const QString& statement :
            { u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=NORMAL"_s,
                u"CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, "
                "type TEXT NOT NULL, value)"_s }) {
            if (!query.exec(statement))
                return query.lastError().text();
        }
        query.finish();
        const auto prepare = [this](QSqlQuery& statement, const QString& sql) {
            statement = QSqlQuery(db);
            statement.setForwardOnly(true);
            return statement.prepare(sql);
        };
        if (!prepare(select, u"SELECT type, value FROM defaults WHERE key = ?"_s)
            || !prepare(all, u"SELECT key, type, value FROM defaults"_s)
            || !prepare(upsert,
                u"INSERT INTO defaults (key, type, value) VALUES (?, ?, ?) "
                "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"_s)
            || !prepare(remove, u"DELETE FROM defaults WHERE key = ?"_s))
            return db.lastError().text();
        return {};
    }

    // Runs a kept statement, reporting a failure once until one succeeds.
    bool run(QSqlQuery& statement, const QString& what)
    {
        const bool ok = statement.exec();
        if (!ok && !failing)
            report(u"cannot "_s + what + u" the settings store "_s + db.databaseName() + u": "_s
                + statement.lastError().text());
        // The flag spans all statements. After a failed write a second failure is silent, but a
        // read that succeeds in between clears the flag and the next failed write is reported
        // again.
        failing = !ok;
        return ok;
    }

    // Declared before db, whose initializer uses it.
    QString name;
    QSqlDatabase db;
    QSqlQuery select;
    QSqlQuery all;
    QSqlQuery upsert;
    QSqlQuery remove;
    // Guards the statements and both flags below. It is not recursive, so no signal may be emitted
    // while it is held.
    QMutex mutex;
    bool failing = false;
    bool lastWriteOk = true;
};

SqliteUserDefaults::SqliteUserDefaults(const QString& filePath, QObject* parent)
    : UserDefaults(parent)
    , m_filePath(filePath)
{
    m_persistent = openFile();
    // Both branches leave m_connection set, which the other methods dereference without a check.
    if (!m_persistent)
        openInMemory();
}

// Defined after Connection, whose full type is needed to delete it.
SqliteUserDefaults::~SqliteUserDefaults() = default;

QString SqliteUserDefaults::standardPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored as the XDG specification asks, so "data" leads to
    // ~/.local/share just as an unset variable does.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return dataHome + u"/tallyra/defaults.sqlite3"_s;
}

std::unique_ptr<SqliteUserDefaults> SqliteUserDefaults::openStandard()
{
    const QString path = standardPath();
    // Done for the standard path only; a store constructed directly with another path skips this
    // step.
    DefaultsFile::restrictDirectory(QFileInfo(path).absolutePath());
    return std::make_unique<SqliteUserDefaults>(path);
}

bool SqliteUserDefaults::openFile()
{
    const QString inMemory = u"; settings are kept in memory for this session"_s;
    QString error = DefaultsFile::prepare(m_filePath);
    if (!error.isEmpty()) {
        report(error + inMemory);
        return false;
    }
    // Another process finding the same damage must not move our new store aside.
    FileLock guard(m_filePath + u".lock"_s);
    // After the wait it goes on without: a hung process must not keep the store closed.
    QString lockError;
    guard.lockWithin(10s, &lockError);

    // A damaged file takes two rounds: the first moves it aside and prepares the path again, the
    // second checks and configures the new store. If that is damaged as well, it is moved aside
    // too and the store ends up in memory. The lock is held throughout.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto connection = std::make_unique<Connection>(m_filePath);
        // The database is opened in checkHealth(), so SQLite never opens a file that
        // looksLikeDatabase() turns down.
        const Check check = DefaultsFile::looksLikeDatabase(m_filePath)
            ? checkHealth(connection->db)
            : Check { Health::damaged, u"not an SQLite database"_s };
        if (check.health == Health::usable) {
            error = connection->configure();
            if (!error.isEmpty())
                break;
            m_connection = std::move(connection);
            return true;
        }
        // Not known to be damaged, so the file stays where it is.
        if (check.health == Health::unusable) {
            error = check.detail;
            break;
        }
        // Closes the database before its file is moved.
        connection.reset();
        const DefaultsFile::MoveResult moved
            = DefaultsFile::moveAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (!moved.error.isEmpty()) {
            report(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
                + u") and could not be moved aside: "_s + moved.error + inMemory);
            return false;
        }
        report(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
            + u"); moved it to "_s + moved.movedTo + u" and started a new store"_s);
        error = DefaultsFile::prepare(m_filePath);
        if (!error.isEmpty()) {
            report(error + inMemory);
            return false;
        }
        // Reaches the final report only if the second round finds damage too; its other outcomes
        // replace or skip this text.
        error = u"the new store is damaged too"_s;
    }
    report(u"cannot open the settings store "_s + m_filePath + u": "_s + error + inMemory);
    return false;
}

void SqliteUserDefaults::openInMemory()
{
    // An in-memory database belongs to its one connection and vanishes with it.
    m_connection = std::make_unique<Connection>(u":memory:"_s);
    if (!m_connection->db.open()) {
        report(u"cannot open an in-memory settings store (is the Qt SQLite driver installed?): "_s
            + m_connection->db.lastError().text());
        return;
    }
    // The WAL request is harmless here: SQLite keeps its own journal mode for an in-memory
    // database and reports no error.
    const QString error = m_connection->configure();
    if (!error.isEmpty())
        report(u"cannot set up an in-memory settings store: "_s + error);
}

bool SqliteUserDefaults::lastWriteSucceeded() const
{
    QMutexLocker lock(&m_connection->mutex);
    return m_connection->lastWriteOk;
}

QVariant SqliteUserDefaults::value(const QString& key) const
{
    Connection& c = *m_connection;
    QMutexLocker lock(&c.mutex);
    c.select.bindValue(0, key);
    QVariant result;
    // No row leaves result invalid, which means absent.
    if (c.run(c.select, u"read"_s) && c.select.next())
        result = decode(c.select.value(0).toString(), c.select.value(1));
    // Ends the read transaction, which would otherwise pin an old snapshot.
    c.select.finish();
    return result;
}

void SqliteUserDefaults::setValue(const QString& key, const QVariant& value)
{
    const std::optional<Encoded> encoded = encode(value);
    // Returns before write(), so lastWriteSucceeded() still tells of the write before this one.
    if (!encoded) {
        report(u"cannot store a value of type "_s + QString::fromLatin1(value.typeName())
            + u" under "_s + key);
        return;
    }
    // write() has released the mutex by now, so a slot may read the store again without deadlock.
    if (write(key, encoded->type, encoded->stored))
        Q_EMIT valueChanged(key);
}

void SqliteUserDefaults::removeObject(const QString& key)
{
    // An empty type selects the delete. Removing a key that is not there succeeds as well, so
    // valueChanged() is emitted for it too.
    if (write(key, {}, {}))
        Q_EMIT valueChanged(key);
}

bool SqliteUserDefaults::write(const QString& key, const QString& type, const QVariant& stored)
{
    Connection& c = *m_connection;
    QMutexLocker lock(&c.mutex);
    // No type name from encode() is empty, so a set cannot be taken for a removal.
    QSqlQuery& statement = type.isEmpty() ? c.remove : c.upsert;
    statement.bindValue(0, key);
    if (!type.isEmpty()) {
        statement.bindValue(1, type);
        statement.bindValue(2, stored);
    }
    c.lastWriteOk = c.run(statement, u"write to"_s);
    statement.finish();
    return c.lastWriteOk;
}

QVariantMap SqliteUserDefaults::dictionaryRepresentation() const
{
    Connection& c = *m_connection;
    // Held for the whole loop, because all callers step through the same statement.
    QMutexLocker lock(&c.mutex);
    QVariantMap entries;
    if (c.run(c.all, u"read"_s)) {
        while (c.all.next()) {
            const QVariant value = decode(c.all.value(1).toString(), c.all.value(2));
            if (value.isValid())
                entries.insert(c.all.value(0).toString(), value);
        }
    }
    c.all.finish();
    return entries;
}
