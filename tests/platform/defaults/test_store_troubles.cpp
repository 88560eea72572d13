// SPDX-License-Identifier: GPL-3.0-or-later
// The store file in trouble while in use: locked by another process, on a
// small or full file system, deleted or replaced, and a journal that must
// stay small however many writes go through.
#include "StoreTestSupport.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/OutputCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

// A record's worth of bytes that differs with n.
QByteArray record(int n)
{
    // record(7) is 301 bytes ending in 7. The changing tail makes each write a real change and
    // shows which one was read back.
    return QByteArray(300, 'r') + QByteArray::number(n);
}

// What a fresh connection (another process's view) finds under key, as
// the store would decode it. Through SQLite only: opening and closing the
// file directly would drop this process's locks on it.
QVariant onDisk(const QString& path, const QString& key)
{
    // Stays invalid when the file cannot be opened, the query fails or the key is absent, so
    // comparing with a real value fails in each case.
    QVariant value;
    {
        // The inner block destroys the query and the handle before removeDatabase is called; Qt
        // warns about a connection still in use otherwise.
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(u"SELECT type, value FROM defaults WHERE key = ?"_s);
            query.addBindValue(key);
            if (query.exec() && query.next()) {
                const QString type = query.value(0).toString();
                // SQLite has no boolean type, so a bool is stored as a number and the type column
                // says how to read it.
                value
                    = type == u"bool" ? QVariant(query.value(1).toLongLong() != 0) : query.value(1);
            }
        }
    }
    QSqlDatabase::removeDatabase(u"reader"_s);
    return value;
}

// A file system of its own (tmpfs of the given size), unmounted at the end.
class SmallFileSystem final {
public:
    SmallFileSystem(const QString& directory, const QByteArray& size)
        : m_directory(directory)
    {
        QDir().mkpath(directory);
        const QByteArray options = "size=" + size + ",mode=0700";
        // Mounting needs privileges. A failure is only remembered here, and the tests ask
        // isMounted() and skip.
        m_mounted = ::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", 0,
                        options.constData())
            == 0;
    }
    ~SmallFileSystem()
    {
        // MNT_DETACH takes the file system out of the tree even if a file on it is still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(SmallFileSystem)

    bool isMounted() const { return m_mounted; }

    // Fills what is left with one file; false when it could not.
    bool fill(const QString& name)
    {
        QFile filler(m_directory + u'/' + name);
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        // The flush is needed because QFile buffers: write alone would go on reporting success
        // after the space had run out. The loop ends at the first block that does not reach the
        // file system.
        while (filler.write(block) == block.size() && filler.flush()) { }
        return true;
    }

private:
    QString m_directory;
    bool m_mounted = false;
};

} // namespace

// Puts a store that is already open into trouble and checks three things: what a write reports,
// what a separate connection finds in the file, and how much is printed. Writes that cannot reach
// the file stay in memory and are retried by the store itself, so several tests wait with QTRY
// macros, which keep the event loop running. The onDisk helper gives the outside view, while the
// store's own reads show pending values. Tests that need a full or tiny disk mount a tmpfs over
// the store's directory and skip without the rights to do so.
class TestStoreTroubles final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(StoreTest::empty(m_dir)); }

    void aLockedStoreDoesNotHoldUpWritesAndLosesNone()
    {
        // With Wait::briefly a write that meets a lock is kept in memory instead of waiting for
        // the lock to go.
        SqliteUserDefaults store(m_path, SqliteUserDefaults::Wait::briefly);
        // Reaches the file before the lock is taken, which gives the later onDisk check a known
        // old value.
        store.setData(u"record"_s, record(0));
        StoreTest::LockHolder holder;
        QVERIFY(holder.start(m_path));

        QSignalSpy written(&store, &UserDefaults::written);
        OutputCapture lines(OutputCapture::Stream::error);
        // Each call returns while the lock is held: the holder is still
        // waiting to be told to let go.
        for (int n = 1; n <= 50; ++n)
            QCOMPARE(store.setDataUnlessChangedElsewhere(u"record"_s, record(n)),
                UserDefaults::WriteResult::keptInMemory);
        QCOMPARE(store.setBool(u"launchAtLogin"_s, true), UserDefaults::WriteResult::keptInMemory);
        // Shows that the lock was held throughout, so the writes above returned without waiting
        // for it.
        QCOMPARE(holder.process.state(), QProcess::Running);
        QCOMPARE(store.dataForKey(u"record"_s), record(50));
        // Another process's lock is a passing matter and does not count as a problem with saving.
        QCOMPARE(store.saveProblem(), UserDefaults::SaveProblem::none);
        QCOMPARE(onDisk(m_path, u"record"_s), QVariant(record(0)));

        holder.release();
        QVERIFY(holder.finishedCleanly());
        // The holder's commit is an edit by another process: the checked
        // write gives way to it and its writer is told; the plain one lands.
        QSignalSpy elsewhere(&store, &UserDefaults::changedElsewhere);
        QTRY_VERIFY(elsewhere.size() == 1);
        QCOMPARE(onDisk(m_path, u"launchAtLogin"_s), QVariant(true));
        QCOMPARE(onDisk(m_path, u"holder"_s), QVariant(true));
        // The plain write reached the file and is announced; the checked write was dropped in
        // favour of the holder's edit and must not be.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).at(0).toString(), u"launchAtLogin"_s);
        // Written again after the writer took the edit in, straight to the
        // file: nothing waits in memory any more.
        QCOMPARE(store.setDataUnlessChangedElsewhere(u"record"_s, record(51)),
            UserDefaults::WriteResult::stored);
        QCOMPARE(onDisk(m_path, u"record"_s), QVariant(record(51)));
        // Fifty-one writes were held back, yet only two lines were printed: the output does not
        // grow with the number of writes.
        QCOMPARE(lines.lines().size(), 2);
    }

    void aLockedStoreWritesEverythingOnceFree()
    {
        // No edit by the holder this time: what waited goes in as it is.
        SqliteUserDefaults store(m_path, SqliteUserDefaults::Wait::briefly);
        // Puts the key in the file before the lock, so that there is something for the pending
        // removal to hide.
        store.setData(u"holder"_s, QVariant(true).toByteArray());
        StoreTest::LockHolder holder;
        QVERIFY(holder.start(m_path));
        QSignalSpy written(&store, &UserDefaults::written);
        OutputCapture lines(OutputCapture::Stream::error);
        for (int n = 1; n <= 20; ++n)
            store.setData(u"record"_s, record(n));
        store.removeObject(u"holder"_s);
        // The row is still in the file at this point; reads must let the waiting removal win over
        // it.
        QVERIFY(!store.value(u"holder"_s).isValid());
        holder.release();
        QVERIFY(holder.finishedCleanly());
        // Twenty writes to one key and one removal end as two: just the latest state of each key
        // waits, and record(20) is what arrives.
        QTRY_COMPARE(written.size(), 2);
        QCOMPARE(onDisk(m_path, u"record"_s), QVariant(record(20)));
        QCOMPARE(lines.lines().size(), 2);
    }

    void theJournalStaysSmallerThanTheStore()
    {
        SqliteUserDefaults store(m_path);
        for (int day = 0; day < 3650; ++day)
            store.setData(u"typing_record_device_"_s + QString::number(day), record(day));
        // Each commit adds at least one page to the journal, so 3000 of them come to some 12 MB at
        // 4096 bytes a page, against a little over 1 MB of records. The journal has to be folded
        // back and reused along the way.
        for (int n = 0; n < 3000; ++n)
            QCOMPARE(store.setDataUnlessChangedElsewhere(u"typing_record_device_0"_s, record(n)),
                UserDefaults::WriteResult::stored);
        // QFileInfo asks for the size without opening the file, so the locks this process holds on
        // it are left alone.
        const qint64 journal = QFileInfo(m_path + u"-wal"_s).size();
        const qint64 file = QFileInfo(m_path).size();
        QVERIFY2(journal < file, qPrintable(u"%1 / %2"_s.arg(journal).arg(file)));
    }

    void aQuietStoreEmptiesItsJournal()
    {
        SqliteUserDefaults store(m_path);
        for (int n = 1; n <= 50; ++n)
            store.setData(u"typing_record_device_0"_s, record(n));
        QVERIFY(QFileInfo(m_path + u"-wal"_s).size() > 0);
        // Nothing is written while this waits, so the store must empty the journal by itself. A
        // new QFileInfo for each try avoids a remembered size.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(m_path + u"-wal"_s).size(), qint64(0), 15000);
        // The value is still found after the journal is empty, so it was moved into the main file
        // and not thrown away.
        QCOMPARE(onDisk(m_path, u"typing_record_device_0"_s), QVariant(record(50)));
    }

    void aSmallFileSystemKeepsSaving_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::newRow("200 KB") << QByteArray("200k");
        QTest::newRow("2 MB") << QByteArray("2m");
    }

    void aSmallFileSystemKeepsSaving()
    {
        QFETCH(QByteArray, size);
        // Declared before the store so that it is unmounted after the store has closed, and still
        // mounted for the final onDisk check.
        SmallFileSystem small(QFileInfo(m_path).path(), size);
        if (!small.isMounted())
            QSKIP("mounting a tmpfs needs root");
        {
            SqliteUserDefaults store(m_path);
            // At one 4096-byte page or more per write this is over 12 MB of journal, far beyond
            // either size, so saving works only if the space is used again.
            for (int n = 1; n <= 3100; ++n) {
                const UserDefaults::WriteResult result
                    = store.setDataUnlessChangedElsewhere(u"record"_s, record(n));
                QVERIFY2(
                    result == UserDefaults::WriteResult::stored, qPrintable(QString::number(n)));
            }
        }
        QCOMPARE(onDisk(m_path, u"record"_s), QVariant(record(3100)));
    }

    void aFullFileSystemIsToldOnceAndWrittenWhenThereIsSpace()
    {
        SmallFileSystem small(QFileInfo(m_path).path(), "2m");
        if (!small.isMounted())
            QSKIP("mounting a tmpfs needs root");
        SqliteUserDefaults store(m_path, SqliteUserDefaults::Wait::briefly);
        // Opens the store and its files while there is still room; the disk is filled afterwards.
        store.setData(u"record"_s, record(0));
        QSignalSpy problems(&store, &UserDefaults::saveProblemChanged);
        OutputCapture lines(OutputCapture::Stream::error);
        QVERIFY(small.fill(u"filler"_s));
        // Larger than what the journal can give back by shrinking.
        const auto large = [](int n) -> QByteArray {
            return QByteArray(400 * 1024, 'x') + QByteArray::number(n);
        };
        int n = 0;
        QCOMPARE(store.setData(u"record"_s, large(++n)), UserDefaults::WriteResult::keptInMemory);
        QCOMPARE(store.saveProblem(), UserDefaults::SaveProblem::noSpace);
        QCOMPARE(store.unusableLocation(), m_path);
        for (int more = 0; more < 100; ++more)
            store.setData(u"record"_s, large(++n));
        QCOMPARE(store.dataForKey(u"record"_s), large(n));
        // All 101 failed writes together give one signal and one printed line, because the problem
        // did not change after the first.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(lines.lines().size(), 1);
        // With what SQLite said of the failed write.
        QVERIFY2(QRegularExpression(u"no space left on its file system \\([^)]+\\)"_s)
                     .match(lines.lines().constFirst())
                     .hasMatch(),
            qPrintable(lines.lines().constFirst()));

        QVERIFY(QFile::remove(QFileInfo(m_path).path() + u"/filler"_s));
        // Written by the store's own retry, with no further write.
        QTRY_COMPARE_WITH_TIMEOUT(store.saveProblem(), UserDefaults::SaveProblem::none, 10000);
        QCOMPARE(onDisk(m_path, u"record"_s), QVariant(large(n)));
        // The second signal is the return to SaveProblem::none.
        QCOMPARE(problems.size(), 2);
        QCOMPARE(lines.lines().size(), 2);
    }

    void aDeletedOrReplacedFileIsWrittenAnew_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("removedFirst");
        QTest::addColumn<bool>("movedAway");
        QTest::newRow("deleted") << false << true << false;
        QTest::newRow("deleted, then another file put there") << true << true << false;
        QTest::newRow("another file renamed over it") << true << false << false;
        QTest::newRow("renamed away") << false << false << true;
    }

    void aDeletedOrReplacedFileIsWrittenAnew()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, removedFirst);
        QFETCH(bool, movedAway);
        SqliteUserDefaults store(m_path);
        store.setData(u"typing_record_a"_s, record(1));
        store.setBool(u"launchAtLogin"_s, true);
        const QString other = m_dir.filePath(u"other.sqlite3"_s);
        // The temporary store closes at the end of the statement, so its row is in the main file
        // before that file is renamed.
        if (replaced)
            SqliteUserDefaults(other).setString(u"theirs"_s, u"kept"_s);
        OutputCapture lines(OutputCapture::Stream::error);
        if (removedFirst)
            QVERIFY(QFile::remove(m_path));
        if (movedAway)
            QVERIFY(QFile::rename(m_path, m_dir.filePath(u"moved.sqlite3"_s)));
        // The system's rename replaces an existing target in one step, whereas QFile::rename
        // refuses to.
        if (replaced)
            QCOMPARE(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(m_path).constData()),
                0);

        // The store may still have the old file open, where a write would succeed and yet be lost
        // to anyone using the path. It has to notice this and write to the path anew.
        QCOMPARE(store.setData(u"typing_record_b"_s, record(2)), UserDefaults::WriteResult::stored);
        // Written before the file went away and not since, so the store must have carried its
        // earlier values over as well.
        QCOMPARE(onDisk(m_path, u"typing_record_a"_s), QVariant(record(1)));
        QCOMPARE(onDisk(m_path, u"typing_record_b"_s), QVariant(record(2)));
        QCOMPARE(onDisk(m_path, u"launchAtLogin"_s), QVariant(true));
        // A file found in the old one's place is added to, not overwritten: its own rows stay.
        if (replaced)
            QCOMPARE(onDisk(m_path, u"theirs"_s), QVariant(u"kept"_s));
        QCOMPARE(lines.lines().size(), 1);
        QVERIFY2(lines.lines().value(0).contains(m_path), qPrintable(lines.lines().value(0)));
    }

private:
    QTemporaryDir m_dir;
    const QString m_path = StoreTest::storePath(m_dir);
};

int main(int argc, char* argv[])
{
    // Has to come first, since a helper process must do its job and exit without running the
    // tests.
    if (const std::optional<int> helped = StoreTest::runHelperMode(argc, argv))
        return *helped;
    QCoreApplication app(argc, argv);
    TestStoreTroubles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_store_troubles.moc"
