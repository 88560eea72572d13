// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SqliteUserDefaults.h"

#include "base/Console.h"
#include "base/FileLock.h"
#include "platform/linux/DefaultsFile.h"
#include "platform/linux/DefaultsSalvage.h"
#include "platform/linux/DefaultsValues.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using DefaultsValues::decode;
using DefaultsValues::encode;
using DefaultsValues::Encoded;

namespace {

// SQLite primary result codes (the driver reports extended ones).
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// How long a statement waits for another process's lock on the file.
constexpr std::chrono::milliseconds busyTimeout { std::chrono::seconds(10) };
// How often a store that could not be opened tries again.
constexpr auto reopenInterval = 15s;

void report(const QString& message)
{
    Console::printLine(stderr, u"tallyra: "_s + message);
}

int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

enum class Health { usable, damaged, unusable };

struct Check {
    Health health;
    QString detail;
};

Check checkHealth(QSqlDatabase& db)
{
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
    const QString first = query.next() ? query.value(0).toString() : QString();
    if (first == u"ok")
        return { Health::usable, {} };
    return { Health::damaged, u"integrity check: "_s + first };
}

QString connectionName()
{
    static std::atomic<int> next { 0 };
    return u"tallyra-defaults-"_s + QString::number(next.fetch_add(1));
}

} // namespace

struct SqliteUserDefaults::Connection {
    Q_DISABLE_COPY_MOVE(Connection)

    explicit Connection(const QString& databaseName)
        : name(connectionName())
        , db(QSqlDatabase::addDatabase(u"QSQLITE"_s, name))
    {
        db.setDatabaseName(databaseName);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(busyTimeout.count()));
    }

    ~Connection()
    {
        for (QSqlQuery* statement :
            { &select, &all, &upsert, &remove, &dataVersion, &begin, &commit, &rollback })
            *statement = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Returns an empty string when the store is ready, else what failed.
    QString configure()
    {
        QSqlQuery query(db);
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
            || !prepare(remove, u"DELETE FROM defaults WHERE key = ?"_s)
            || !prepare(dataVersion, u"PRAGMA data_version"_s)
            // Immediate: the look at data_version sees every other commit.
            || !prepare(begin, u"BEGIN IMMEDIATE"_s) || !prepare(commit, u"COMMIT"_s)
            || !prepare(rollback, u"ROLLBACK"_s))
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
        failing = !ok;
        return ok;
    }

    QString name;
    QSqlDatabase db;
    QSqlQuery select;
    QSqlQuery all;
    QSqlQuery upsert;
    QSqlQuery remove;
    QSqlQuery dataVersion;
    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery rollback;
    QMutex mutex;
    bool failing = false;
    bool lastWriteOk = true;
};

SqliteUserDefaults::SqliteUserDefaults(const QString& filePath, QObject* parent)
    : UserDefaults(parent)
    , m_filePath(filePath)
{
    m_connection = openFile(true);
    m_persistent = m_connection != nullptr;
    if (m_persistent) {
        readDataVersion();
        return;
    }
    openInMemory();
    m_reopenTimer = new QTimer(this);
    m_reopenTimer->setInterval(reopenInterval);
    connect(m_reopenTimer, &QTimer::timeout, this, &SqliteUserDefaults::retryOpen);
    m_reopenTimer->start();
}

SqliteUserDefaults::~SqliteUserDefaults() = default;

QString SqliteUserDefaults::standardPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return dataHome + u"/tallyra/defaults.sqlite3"_s;
}

std::unique_ptr<SqliteUserDefaults> SqliteUserDefaults::openStandard()
{
    const QString path = standardPath();
    DefaultsFile::restrictDirectory(QFileInfo(path).absolutePath());
    return std::make_unique<SqliteUserDefaults>(path);
}

std::unique_ptr<SqliteUserDefaults::Connection> SqliteUserDefaults::openFile(bool reportFailure)
{
    const QString inMemory = u"; settings are kept in memory for this session"_s;
    const auto fail = [&](const QString& message) {
        if (reportFailure)
            report(message + inMemory);
        return std::unique_ptr<Connection>();
    };
    QString error = DefaultsFile::prepare(m_filePath);
    if (!error.isEmpty())
        return fail(error);
    // Another process finding the same damage must not move our new store aside.
    FileLock guard(m_filePath + u".lock"_s);
    // After the wait it goes on without: a hung process must not keep the store closed.
    QString lockError;
    // A retry runs on the main thread, so it waits less.
    guard.lockWithin(reportFailure ? 10s : 1s, &lockError);

    DefaultsFile::MoveResult moved;
    DefaultsSalvage::Result salvaged;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto connection = std::make_unique<Connection>(m_filePath);
        const Check check = DefaultsFile::looksLikeDatabase(m_filePath)
            ? checkHealth(connection->db)
            : Check { Health::damaged, u"not an SQLite database"_s };
        if (check.health == Health::usable) {
            error = connection->configure();
            if (!error.isEmpty())
                break;
            if (!moved.movedTo.isEmpty())
                restore(*connection, moved.movedTo, salvaged);
            return connection;
        }
        if (check.health == Health::unusable) {
            error = check.detail;
            break;
        }
        connection.reset();
        moved = DefaultsFile::moveAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (!moved.error.isEmpty()) {
            report(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
                + u") and could not be moved aside: "_s + moved.error + inMemory);
            return nullptr;
        }
        report(u"the settings store "_s + m_filePath + u" is damaged ("_s + check.detail
            + u"); moved it to "_s + moved.movedTo + u" and started a new store"_s);
        salvaged = DefaultsSalvage::readRows(moved.movedTo);
        error = DefaultsFile::prepare(m_filePath);
        if (!error.isEmpty())
            return fail(error);
        error = u"the new store is damaged too"_s;
    }
    return fail(u"cannot open the settings store "_s + m_filePath + u": "_s + error);
}

void SqliteUserDefaults::restore(
    Connection& connection, const QString& movedTo, const DefaultsSalvage::Result& salvaged)
{
    qsizetype saved = 0;
    for (const DefaultsSalvage::Row& row : salvaged.rows) {
        connection.upsert.bindValue(0, row.key);
        connection.upsert.bindValue(1, row.type);
        connection.upsert.bindValue(2, row.stored);
        if (connection.upsert.exec())
            ++saved;
        connection.upsert.finish();
    }
    if (!salvaged.readable) {
        report(u"no settings or records could be read from "_s + movedTo);
        return;
    }
    const qsizetype lost = salvaged.lost + salvaged.rows.size() - saved;
    report(u"copied %1 settings and records that could still be read from "_s.arg(saved) + movedTo
        + u" into the new store; %1 could not be read"_s.arg(lost));
}

void SqliteUserDefaults::retryOpen()
{
    if (m_persistent)
        return;
    std::unique_ptr<Connection> opened = openFile(false);
    if (!opened)
        return;
    // What this session wrote while the file could not be used is newer than
    // what the file holds.
    {
        QMutexLocker lock(&m_connection->mutex);
        if (m_connection->run(m_connection->all, u"read"_s)) {
            Connection& file = *opened;
            while (m_connection->all.next()) {
                for (int column = 0; column < 3; ++column)
                    file.upsert.bindValue(column, m_connection->all.value(column));
                file.run(file.upsert, u"write to"_s);
                file.upsert.finish();
            }
        }
        m_connection->all.finish();
    }
    m_connection = std::move(opened);
    m_persistent = true;
    delete m_reopenTimer;
    m_reopenTimer = nullptr;
    readDataVersion();
    report(u"the settings store "_s + m_filePath + u" can be used again"_s);
    Q_EMIT persistentChanged();
    Q_EMIT changedElsewhere();
}

QString SqliteUserDefaults::unusableLocation() const
{
    return m_persistent ? QString() : m_filePath;
}

void SqliteUserDefaults::readDataVersion()
{
    Connection& c = *m_connection;
    QMutexLocker lock(&c.mutex);
    if (c.dataVersion.exec() && c.dataVersion.next())
        m_dataVersion = c.dataVersion.value(0).toLongLong();
    c.dataVersion.finish();
}

void SqliteUserDefaults::checkForOutsideChanges()
{
    if (!m_persistent)
        return;
    const qint64 before = m_dataVersion;
    readDataVersion();
    if (m_dataVersion != before)
        Q_EMIT changedElsewhere();
}

void SqliteUserDefaults::openInMemory()
{
    m_connection = std::make_unique<Connection>(u":memory:"_s);
    if (!m_connection->db.open()) {
        report(u"cannot open an in-memory settings store (is the Qt SQLite driver installed?): "_s
            + m_connection->db.lastError().text());
        return;
    }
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
    return read(key).toOptional().value_or(QVariant());
}

ReadResult<QVariant> SqliteUserDefaults::read(const QString& key) const
{
    Connection& c = *m_connection;
    QMutexLocker lock(&c.mutex);
    c.select.bindValue(0, key);
    std::optional<ReadResult<QVariant>> result;
    if (!c.run(c.select, u"read"_s))
        result = ReadResult<QVariant>::failed(c.select.lastError().text());
    else if (c.select.next())
        result
            = ReadResult<QVariant>::found(decode(c.select.value(0).toString(), c.select.value(1)));
    // Ends the read transaction, which would otherwise pin an old snapshot.
    c.select.finish();
    if (result)
        return *result;
    // In memory only what this session wrote is known.
    if (!m_persistent)
        return ReadResult<QVariant>::failed(
            u"the settings store "_s + m_filePath + u" could not be opened"_s);
    return ReadResult<QVariant>::absent();
}

void SqliteUserDefaults::setValue(const QString& key, const QVariant& value)
{
    store(key, value, false);
}

bool SqliteUserDefaults::setValueUnlessChangedElsewhere(const QString& key, const QVariant& value)
{
    return store(key, value, true);
}

bool SqliteUserDefaults::store(const QString& key, const QVariant& value, bool unlessChanged)
{
    const std::optional<Encoded> encoded = encode(value);
    if (!encoded) {
        report(u"cannot store a value of type "_s + QString::fromLatin1(value.typeName())
            + u" under "_s + key);
        return true;
    }
    switch (write(key, encoded->type, encoded->stored, unlessChanged)) {
    case Write::done:
        Q_EMIT valueChanged(key, decode(encoded->type, encoded->stored));
        break;
    case Write::failed:
        break;
    case Write::changedElsewhere:
        Q_EMIT changedElsewhere();
        return false;
    }
    return true;
}

void SqliteUserDefaults::removeObject(const QString& key)
{
    if (write(key, {}, {}) == Write::done)
        Q_EMIT valueChanged(key, {});
}

SqliteUserDefaults::Write SqliteUserDefaults::write(
    const QString& key, const QString& type, const QVariant& stored, bool unlessChanged)
{
    Connection& c = *m_connection;
    QMutexLocker lock(&c.mutex);
    QSqlQuery& statement = type.isEmpty() ? c.remove : c.upsert;
    statement.bindValue(0, key);
    if (!type.isEmpty()) {
        statement.bindValue(1, type);
        statement.bindValue(2, stored);
    }
    if (unlessChanged && m_persistent) {
        const qint64 seen = m_dataVersion;
        c.lastWriteOk = writeChecked(c, statement);
        if (m_dataVersion != seen)
            return Write::changedElsewhere;
    } else {
        c.lastWriteOk = c.run(statement, u"write to"_s);
        statement.finish();
    }
    return c.lastWriteOk ? Write::done : Write::failed;
}

// In one transaction: data_version, and the statement only if it did not move.
bool SqliteUserDefaults::writeChecked(Connection& c, QSqlQuery& statement)
{
    if (!c.run(c.begin, u"write to"_s))
        return false;
    c.begin.finish();
    bool ok = c.dataVersion.exec() && c.dataVersion.next();
    const qint64 version = ok ? c.dataVersion.value(0).toLongLong() : m_dataVersion;
    c.dataVersion.finish();
    const bool moved = version != m_dataVersion;
    m_dataVersion = version;
    if (ok && !moved) {
        ok = c.run(statement, u"write to"_s);
        statement.finish();
    }
    QSqlQuery& end = ok && !moved ? c.commit : c.rollback;
    ok = c.run(end, u"write to"_s) && ok;
    end.finish();
    return ok;
}

QVariantMap SqliteUserDefaults::dictionaryRepresentation() const
{
    Connection& c = *m_connection;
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
