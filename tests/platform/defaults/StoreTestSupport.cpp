// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace StoreTest {

// Lets a store test meet a database locked by another process. LockHolder starts this same program
// again with "--hold"; there runHelperMode reads the arguments and holdWriteLock takes the lock.
// The two sides talk over pipes: "held" comes back once the lock is taken, and a line sent by
// release() ends it.
QString storePath(const QTemporaryDir& dir)
{
    return dir.filePath(u"store/defaults.sqlite3"_s);
}

bool empty(const QTemporaryDir& dir)
{
    // Removing the folder's contents removes the folder too, so it is made again.
    return dir.isValid() && QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path());
}

int holdWriteLock(const QString& path, std::optional<int> milliseconds)
{
    auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
    db.setDatabaseName(path);
    if (!db.open())
        return 20;
    QSqlQuery query(db);
    // EXCLUSIVE locks at once, not at the first write. The insert needs an existing defaults
    // table, else the exit code is 21.
    if (!query.exec(u"BEGIN EXCLUSIVE"_s)
        || !query.exec(u"INSERT OR REPLACE INTO defaults VALUES ('holder', 'bool', 1)"_s))
        return 21;
    std::printf("held\n");
    // Output to a pipe is buffered; unflushed, "held" would not reach the waiting parent.
    std::fflush(stdout);
    if (milliseconds) {
        QThread::msleep(*milliseconds);
    } else {
        char line[8];
        // End of input without a line gives 22, leaving the transaction uncommitted.
        if (!std::fgets(line, sizeof line, stdin))
            return 22;
    }
    return query.exec(u"COMMIT"_s) ? 0 : 23;
}

std::optional<int> runHelperMode(int argc, char* argv[])
{
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "--hold") != 0)
        return std::nullopt;
    const std::optional<int> milliseconds
        = argc == 4 ? std::optional(std::atoi(argv[3])) : std::nullopt;
    return holdWriteLock(QFile::decodeName(argv[2]), milliseconds);
}

bool LockHolder::start(const QString& path, std::optional<int> milliseconds)
{
    QStringList arguments { u"--hold"_s, path };
    if (milliseconds)
        arguments << QString::number(*milliseconds);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    return process.waitForReadyRead(30000) && process.readLine() == "held\n";
}

void LockHolder::release()
{
    process.write("go\n");
}

bool LockHolder::finishedCleanly()
{
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    return (process.state() == QProcess::NotRunning || process.waitForFinished(30000))
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace StoreTest
