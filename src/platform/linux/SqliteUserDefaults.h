// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/defaults/UserDefaults.h"

#include <memory>

class QSqlQuery;
class QTimer;

namespace DefaultsSalvage {
struct Result;
}

// The Linux user-defaults store: one SQLite file (WAL journal) with one row
// per key and the value's type beside it. Several processes may use the same
// file at once; a writer waits for another's lock instead of failing.
//
// A file that is not a database or fails its integrity check is moved aside
// and a new store started with every row that could still be read from it. A
// file or directory that cannot be used leaves the store working in memory:
// reads of what was not written this session fail, and the file is tried
// again on a timer; once it opens, what was written meanwhile goes into it.
// Both are reported on stderr.
class SqliteUserDefaults final : public UserDefaults {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SqliteUserDefaults)

public:
    // Opens (creating when missing) the store kept in filePath.
    explicit SqliteUserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~SqliteUserDefaults() override;

    // $XDG_DATA_HOME/tallyra/defaults.sqlite3 (XDG_DATA_HOME defaulting to
    // ~/.local/share).
    static QString standardPath();
    // The store at standardPath(), its directory restricted to this user.
    static std::unique_ptr<SqliteUserDefaults> openStandard();

    QString filePath() const { return m_filePath; }
    // False while the file cannot be used and values live in memory only.
    bool isPersistent() const { return m_persistent; }
    QVariant value(const QString& key) const override;
    ReadResult<QVariant> read(const QString& key) const override;
    void checkForOutsideChanges() override;
    void retryOpen() override;
    QString unusableLocation() const override;
    void setValue(const QString& key, const QVariant& value) override;
    bool setValueUnlessChangedElsewhere(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    QVariantMap dictionaryRepresentation() const override;
    bool lastWriteSucceeded() const override;

Q_SIGNALS:
    void persistentChanged();

private:
    struct Connection;

    // The file's connection, or none (reported when reportFailure) when the
    // file cannot be used.
    std::unique_ptr<Connection> openFile(bool reportFailure);
    static void restore(
        Connection& connection, const QString& movedTo, const DefaultsSalvage::Result& salvaged);
    void openInMemory();
    enum class Write { done, failed, changedElsewhere };
    // An empty type removes the key; unlessChanged makes it a checked write.
    bool store(const QString& key, const QVariant& value, bool unlessChanged);
    Write write(const QString& key, const QString& type, const QVariant& stored,
        bool unlessChanged = false);
    bool writeChecked(Connection& c, QSqlQuery& statement);
    void readDataVersion();

    QString m_filePath;
    bool m_persistent = false;
    std::unique_ptr<Connection> m_connection;
    QTimer* m_reopenTimer = nullptr;
    qint64 m_dataVersion = -1;
};
