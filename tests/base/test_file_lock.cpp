// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Checks how FileLock behaves when the lock is free, held by another, blocked by a symbolic link
// or impossible to create. One temporary directory serves all the tests, so each uses file names
// of its own. Both ways of locking are tried: tryLock() reports a state and an error text, and
// lockWithin() takes a time limit and must fail with the same text.
class TestFileLock final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void aHeldLockIsRefusedUntilItsHolderLetsGo()
    {
        const QString path = m_dir.filePath(u"held.lock"_s);
        // Held through a pointer so that the lock can be destroyed in mid-test while the second
        // one lives on.
        auto holder = std::make_unique<FileLock>(path, u"the holder's note"_s);
        const FileLock::Attempt taken = holder->tryLock();
        QCOMPARE(taken.state, FileLock::State::acquired);
        QVERIFY(holder->isLocked());

        // Each FileLock opens the file anew, so a second one in this
        // process stands for another process.
        FileLock other(path);
        const FileLock::Attempt refused = other.tryLock();
        QCOMPARE(refused.state, FileLock::State::heldElsewhere);
        QVERIFY(!refused.error.isEmpty());
        // Both locks belong to this process, so the holder's process number is our own.
        QCOMPARE(other.describeHolder(), u"process %1"_s.arg(::getpid()));
        QCOMPARE(other.holderNote(), u"the holder's note"_s);
        const StepResult waited = other.lockWithin(100ms);
        QVERIFY(waited.isFailed());
        QCOMPARE(waited.error(), refused.error);
        QVERIFY(!other.isLocked());

        // Destroying the holder is what frees the lock; the same waiting object can then take it,
        // even after its earlier failures.
        holder.reset();
        const StepResult later = other.lockWithin(1s);
        QVERIFY2(later.isDone(), qPrintable(later.error()));
        QVERIFY(other.isLocked());
    }

    void aSymbolicLinkInTheWayIsReplaced()
    {
        const QString target = m_dir.filePath(u"elsewhere"_s);
        const QString path = m_dir.filePath(u"linked.lock"_s);
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("untouched");
        }
        QVERIFY(QFile::link(target, path));

        FileLock lock(path);
        QCOMPARE(lock.tryLock().state, FileLock::State::acquired);
        QVERIFY(!QFileInfo(path).isSymLink());
        // The link's target must keep its contents: taking the lock replaces the link itself and
        // does not write through it.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("untouched"));
    }

    void aLockThatCannotBeMadeSaysWhy()
    {
        // The parent directory does not exist, and the lock is expected to fail rather than create
        // it.
        FileLock lock(m_dir.filePath(u"missing/directory.lock"_s));
        const FileLock::Attempt attempt = lock.tryLock();
        QCOMPARE(attempt.state, FileLock::State::failed);
        QCOMPARE(attempt.error, u"No such file or directory"_s);
        const StepResult waited = lock.lockWithin(1s);
        QVERIFY(waited.isFailed());
        QCOMPARE(waited.error(), attempt.error);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_file_lock.moc"
