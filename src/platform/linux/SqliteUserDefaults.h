// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/defaults/UserDefaults.h"
#include "platform/linux/DefaultsFile.h"
#include "platform/linux/SqliteDatabase.h"
#include "platform/linux/SqlitePathWatch.h"

#include <QHash>

#include <chrono>
#include <memory>

class QTimer;

namespace DefaultsSalvage {
struct Result;
}

// The Linux user-defaults store: one SQLite file (WAL journal) with one row
// per key and the value's type beside it. Several processes may use the same
// file at once.
//
// What cannot be written at once (the file is locked by another process past
// the wait, its file system is full, it cannot be written or opened) is kept
// in memory, where reads find it, and written on a timer, in one transaction,
// as soon as it can be; its set or remove returns WriteResult::keptInMemory
// and written() follows. Each change of that state is one line on stderr.
//
// A file that is not a database or fails its integrity check is moved aside
// and a new store started with every row that could still be read from it. A
// file deleted or replaced while in use is noticed at the next write, and
// what it held is written to a new store at the path. A file or directory
// that cannot be used leaves the store in memory: reads of what was not
// written this session fail.
class SqliteUserDefaults final : public UserDefaults {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SqliteUserDefaults)

public:
    // How long a write waits for another process's lock. A program with a
    // user interface waits briefly and leaves the rest to the timer; a
    // command waits long, and so does the last write before the store closes.
    enum class Wait { patiently, briefly };

    // Opens (creating when missing) the store kept in filePath.
    explicit SqliteUserDefaults(
        const QString& filePath, Wait wait = Wait::patiently, QObject* parent = nullptr);
    ~SqliteUserDefaults() override;

    // $XDG_DATA_HOME/tallyra/defaults.sqlite3 (XDG_DATA_HOME defaulting to
    // ~/.local/share).
    static QString standardPath();
    // The store at standardPath(), its directory restricted to this user.
    static std::unique_ptr<SqliteUserDefaults> openStandard(Wait wait = Wait::patiently);

    QString filePath() const { return m_filePath; }
    // False while the file cannot be opened and values live in memory only.
    bool isPersistent() const { return m_db != nullptr; }
    QVariant value(const QString& key) const override;
    ReadResult<QVariant> read(const QString& key) const override;
    void checkForOutsideChanges() override;
    void retryOpen() override;
    QString unusableLocation() const override;
    SaveProblem saveProblem() const override;
    WriteResult setValue(const QString& key, const QVariant& value) override;
    [[nodiscard]] WriteResult setValueUnlessChangedElsewhere(
        const QString& key, const QVariant& value) override;
    WriteResult removeObject(const QString& key) override;
    QVariantMap dictionaryRepresentation() const override;

Q_SIGNALS:
    void persistentChanged();

private:
    enum class State { saving, locked, noSpace, cannotWrite, cannotOpen };
    using Row = SqliteDatabase::Row;

    // A reported opening says why the file cannot be used and waits longer
    // for it; a quiet retry runs on the main thread and says nothing.
    enum class Opening { reported, quietRetry };
    // The file's connection, or none when the file cannot be used.
    std::unique_ptr<SqliteDatabase> openFile(Opening opening);
    void adopt(std::unique_ptr<SqliteDatabase> db);
    static void restore(
        SqliteDatabase& db, const QString& movedTo, const DefaultsSalvage::Result& salvaged);
    // changedElsewhere only for a checked row refused by another process's edit.
    WriteResult store(Row row);
    // The row's value, or none (said on stderr) when its type cannot be stored.
    static std::optional<Row> rowFor(const QString& key, const QVariant& value);
    void keep(Row row);
    // Every row of the file that can be read; what cannot is said on stderr.
    QList<Row> readAllSaying() const;
    // Writes what is kept in memory; true when nothing is left there.
    bool flush();
    // The file at the path is still the one open; otherwise what it held
    // goes to a new store there.
    void followThePath();
    void setState(State state, const QString& detail = {});
    void wrote();
    void checkpointIfIdle();
    static SaveProblem problemOf(State state);
    void report(State from, State to, const QString& detail) const;

    QString m_filePath;
    Wait m_wait;
    std::unique_ptr<SqliteDatabase> m_db;
    std::optional<DefaultsFile::Identity> m_identity;
    // Spares the look at the path before each write while nothing moved there.
    std::optional<SqlitePathWatch> m_pathWatch;
    // The journal this connection writes, once it has written.
    std::optional<DefaultsFile::Identity> m_journal;
    // What waits to be written, in order, and where each key is in it.
    QList<Row> m_kept;
    QHash<QString, qsizetype> m_keptAt;
    State m_state = State::saving;
    QTimer* m_retry = nullptr;
    // Started by the first write after the journal was emptied and never
    // moved by the writes after it: when it fires after writes it waits one
    // more interval, else the journal is emptied.
    QTimer* m_idleCheckpoint = nullptr;
    quint64 m_writes = 0;
    quint64 m_writesSeenIdle = 0;
    qint64 m_dataVersion = -1;
    // Readers are told of the store's change once what is kept is written.
    bool m_changeToAnnounce = false;
};
