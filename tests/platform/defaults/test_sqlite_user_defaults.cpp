// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns 0 when stat fails, so a missing file never compares equal to an expected mode such as
// 0600. The mask drops the file type and the special bits, leaving the nine permission bits.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with contents known not to be empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the start of the database page that holds needle into garbage;
// false when needle is not past the schema's pages.
[[nodiscard]] bool spoilPageHolding(QByteArray& bytes, const QByteArray& needle)
{
    // Matches SQLite's default page size. Were the store to use another, the offsets below would
    // no longer fall on page starts.
    constexpr qsizetype pageSize = 4096;
    // Integer division gives a page index counted from zero: a needle at offset 20000 is on page
    // 4, so bytes 16384 to 16447 are spoiled. A needle that is not found gives -1 / 4096, which is
    // 0, and is refused by the same check as the first pages.
    const qsizetype page = bytes.indexOf(needle) / pageSize;
    if (page <= 1)
        return false;
    // A table page starts with its header and cell pointers, so 64 bad bytes there make the page
    // unreadable while its neighbours stay intact.
    for (qsizetype i = 0; i < 64; ++i)
        bytes[page * pageSize + i] = char(0xa5);
    return true;
}

// Whether path now holds bytes.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QStringList corruptCopies(const QString& directory)
{
    // The pattern also matches the -wal and -shm files moved along with a database. They are
    // filtered out below so that the number of names is the number of damaged databases.
    QStringList names
        = QDir(directory).entryList({ u"defaults.sqlite3.corrupt-*"_s }, QDir::Files, QDir::Name);
    names.removeIf(
        [](const QString& name) { return name.endsWith(u"-wal"_s) || name.endsWith(u"-shm"_s); });
    return names;
}

// Helper modes run as a second process by the tests below.
int runReader(const QString& path, int rounds)
{
    // Opens the same file as the parent process. Each failure has its own exit code, because that
    // is what the parent checks: 10 for a missing counter, 11 for a counter that went backwards,
    // 12 for a write that was not stored, 13 for a last write that cannot be read back.
    SqliteUserDefaults store(path);
    // Starts below the parent's first value, 0, so that the first read is accepted.
    qint64 last = -1;
    for (int i = 0; i < rounds; ++i) {
        const std::optional<QByteArray> data = store.dataForKey(u"counter"_s);
        if (!data)
            return 10;
        const qint64 seen = data->toLongLong();
        // The parent only counts up, so a smaller number would mean a read of stale data. Equal
        // numbers are fine: the reader may go round twice between two writes.
        if (seen < last)
            return 11;
        last = seen;
        if (store.setData(u"reader"_s, QByteArray::number(i)) != UserDefaults::WriteResult::stored)
            return 12;
    }
    return store.dataForKey(u"reader"_s) == QByteArray::number(rounds - 1) ? 0 : 13;
}

} // namespace

// Checks the SQLite-backed store through its public interface: typed values, signals, file modes,
// rescue of damaged files, the fallback to memory, and sharing with other connections and
// processes. Most tests open a store on m_path, act on it, then open a second one on the same path
// to see what really reached the file. Block scopes matter here, since closing a store is what
// puts its data into the main file before a test reads or damages the bytes. Tests that expect a
// complaint on stderr start an OutputCapture before the call that prints it.
class TestSqliteUserDefaults final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the tests can share
    // m_path without seeing one another's files.
    void init() { QVERIFY(StoreTest::empty(m_dir)); }

    void typedValuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // The length is explicit because the first byte is a NUL, at which the constructor would
        // otherwise stop: three raw bytes, seven characters of JSON and a newline make 11.
        const QByteArray binary("\x00\xff\xfe{\"a\":1}\n", 11);
        QTest::newRow("data") << QVariant(binary) << QVariant(binary);
        // An empty value has to come back as data, not as a string or an absent key. The type
        // check in the test is what tells these apart.
        QTest::newRow("empty data") << QVariant(QByteArray()) << QVariant(QByteArray(""));
        QTest::newRow("bool true") << QVariant(true) << QVariant(true);
        QTest::newRow("bool false") << QVariant(false) << QVariant(false);
        QTest::newRow("string") << QVariant(u"Grüße, 世界 ✓"_s) << QVariant(u"Grüße, 世界 ✓"_s);
        QTest::newRow("empty string") << QVariant(QString()) << QVariant(u""_s);
        // The largest 64-bit integer has no exact double (it would round up to 2^63), so this row
        // fails if integers pass through floating point on the way.
        QTest::newRow("integer max") << QVariant(std::numeric_limits<qint64>::max())
                                     << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("integer min") << QVariant(std::numeric_limits<qint64>::min())
                                     << QVariant(std::numeric_limits<qint64>::min());
        // Integers come back as qint64 whatever width they were given in, so the expected type
        // differs from the one written.
        QTest::newRow("int widens") << QVariant(int(-7)) << QVariant(qint64(-7));
        // The sum is 0.30000000000000004; a detour through text with fifteen digits would return
        // 0.3.
        QTest::newRow("double") << QVariant(0.1 + 0.2) << QVariant(0.1 + 0.2);
        QTest::newRow("double infinity") << QVariant(-std::numeric_limits<double>::infinity())
                                         << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("float widens") << QVariant(1.5f) << QVariant(1.5);
    }

    void typedValuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        {
            SqliteUserDefaults store(m_path);
            QVERIFY(store.isPersistent());
            QCOMPARE(store.setValue(u"key"_s, value), UserDefaults::WriteResult::stored);
            // The type is compared on its own because QVariant treats numbers of different types
            // as equal: int -7 and qint64 -7 would pass the value check alone.
            QCOMPARE(store.value(u"key"_s).typeId(), expected.typeId());
            QCOMPARE(store.value(u"key"_s), expected);
        }
        // The first store is closed by now, so what is read here comes from the file and not from
        // anything the writer still held.
        SqliteUserDefaults reopened(m_path);
        const QVariant read = reopened.value(u"key"_s);
        QCOMPARE(read.typeId(), expected.typeId());
        QCOMPARE(read, expected);
        // Exactly one entry: nothing the store keeps for its own use may show up as a user value.
        QCOMPARE(reopened.dictionaryRepresentation(), (QVariantMap { { u"key"_s, expected } }));
    }

    void nanRoundTrips()
    {
        SqliteUserDefaults store(m_path);
        // NaN differs from itself, so it cannot be a row in typedValuesRoundTrip, whose comparison
        // would fail even on a correct result.
        store.setDouble(u"nan"_s, std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(store.value(u"nan"_s).typeId(), QMetaType::Double);
        QVERIFY(std::isnan(store.doubleForKey(u"nan"_s)));
    }

    // Typed reads do not convert between types, with one exception: an integer can be read as a
    // double. A mismatch gives the same answer as an absent key: nullopt, false or 0.
    void typedReadsOfAbsentAndOtherTypes()
    {
        SqliteUserDefaults store(m_path);
        store.setString(u"string"_s, u"true"_s);
        store.setInteger(u"integer"_s, 1);
        store.setData(u"data"_s, "1");
        store.setBool(u"bool"_s, true);

        QVERIFY(!store.value(u"absent"_s).isValid());
        QCOMPARE(store.dataForKey(u"absent"_s), std::nullopt);
        QCOMPARE(store.dataForKey(u"string"_s), std::nullopt);
        QCOMPARE(store.dataForKey(u"data"_s), QByteArray("1"));
        QVERIFY(!store.boolForKey(u"absent"_s));
        // Neither the text "true", the integer 1 nor the data "1" counts as true; a value must
        // have been stored as a bool.
        QVERIFY(!store.boolForKey(u"string"_s));
        QVERIFY(!store.boolForKey(u"integer"_s));
        QVERIFY(!store.boolForKey(u"data"_s));
        QVERIFY(store.boolForKey(u"bool"_s));
        QCOMPARE(store.stringForKey(u"data"_s), std::nullopt);
        QCOMPARE(store.stringForKey(u"string"_s), u"true"_s);
        // The other direction is as strict: a stored true reads as the integer 0, not 1.
        QCOMPARE(store.integerForKey(u"bool"_s), 0);
        QCOMPARE(store.integerForKey(u"integer"_s), 1);
        QCOMPARE(store.doubleForKey(u"integer"_s), 1.0);
        QCOMPARE(store.doubleForKey(u"string"_s), 0.0);
    }

    void replaceRemoveAndDictionary()
    {
        SqliteUserDefaults store(m_path);
        store.setData(u"typing_record_a_2026-12-20"_s, "{}");
        store.setData(u"launchAtLogin"_s, "x");
        store.setBool(u"launchAtLogin"_s, true); // a new type replaces the old value
        // The key is itself a piece of SQL. It must come back letter for letter, which holds when
        // keys are bound as parameters and not pasted into statements.
        store.setString(u"it's; DROP TABLE defaults; --"_s, u"quoted"_s);
        QCOMPARE(store.dictionaryRepresentation(),
            (QVariantMap { { u"typing_record_a_2026-12-20"_s, QByteArray("{}") },
                { u"launchAtLogin"_s, true },
                { u"it's; DROP TABLE defaults; --"_s, u"quoted"_s } }));

        QCOMPARE(
            store.removeObject(u"typing_record_a_2026-12-20"_s), UserDefaults::WriteResult::stored);
        // Removing a key that was never there counts as success, so callers need not look first.
        QCOMPARE(store.removeObject(u"never stored"_s), UserDefaults::WriteResult::stored);
        QCOMPARE(store.dataForKey(u"typing_record_a_2026-12-20"_s), std::nullopt);
        SqliteUserDefaults reopened(m_path);
        // QVariantMap sorts its keys, and the apostrophe comes before the letter l, hence this
        // order regardless of the order of writing.
        QCOMPARE(reopened.dictionaryRepresentation().keys(),
            (QStringList { u"it's; DROP TABLE defaults; --"_s, u"launchAtLogin"_s }));
    }

    void changeSignalFollowsEveryWrite()
    {
        SqliteUserDefaults store(m_path);
        QSignalSpy changed(&store, &UserDefaults::valueChanged);
        store.setBool(u"launchAtLogin"_s, true);
        // Writing the same value again still signals. The four expected signals are these two
        // writes, the data write and the removal.
        store.setBool(u"launchAtLogin"_s, true);
        store.setData(u"record"_s, "{}");
        store.removeObject(u"record"_s);
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.at(0).at(0).toString(), u"launchAtLogin"_s);
        QCOMPARE(changed.at(3).at(0).toString(), u"record"_s);

        // The value is already readable when the signal arrives.
        bool seen = false;
        // Store and test live in one thread, so the slot runs inside setBool, before it returns.
        // Reading the store from the slot shows that the value is in place before the signal is
        // sent.
        connect(&store, &UserDefaults::valueChanged, this,
            [&](const QString& key) { seen = store.boolForKey(key); });
        store.setBool(u"hasShownAccessibilityGuide"_s, true);
        QVERIFY(seen);

        // A value of a type the store does not keep changes nothing.
        OutputCapture capture(OutputCapture::Stream::error);
        // QPoint is not among the types the store keeps. The write is refused with a line naming
        // the key, no signal follows, and the old value stays.
        QCOMPARE(store.setValue(u"launchAtLogin"_s, QVariant(QPoint(1, 2))),
            UserDefaults::WriteResult::refused);
        QVERIFY(capture.lines().join(u'\n').contains(u"launchAtLogin"_s));
        // Five is the four signals from before plus the accessibility guide write; the refused one
        // added none.
        QCOMPARE(changed.size(), 5);
        QVERIFY(store.boolForKey(u"launchAtLogin"_s));
    }

    void fileAndDirectoryModes()
    {
        // None of these directories exist yet. The store creates the whole chain, and even the
        // topmost new one must be closed to other users.
        const QString nested = m_dir.filePath(u"a/b/tallyra/defaults.sqlite3"_s);
        SqliteUserDefaults store(nested);
        store.setData(u"k"_s, "v");
        QCOMPARE(modeOf(nested), mode_t(0600));
        QCOMPARE(modeOf(nested + u"-wal"_s), mode_t(0600)); // WAL journal, kept while open
        QCOMPARE(modeOf(m_dir.filePath(u"a/b/tallyra"_s)), mode_t(0700));
        QCOMPARE(modeOf(m_dir.filePath(u"a"_s)), mode_t(0700));

        // An existing file with a looser mode is tightened.
        const QString loose = m_dir.filePath(u"loose.sqlite3"_s);
        // SQLite takes an empty file for an empty database, so the store opens it in place and
        // does not move it aside as damaged.
        QVERIFY(writeFile(loose, {}));
        ::chmod(QFile::encodeName(loose).constData(), 0644);
        SqliteUserDefaults second(loose);
        QVERIFY(second.isPersistent());
        QCOMPARE(modeOf(loose), mode_t(0600));
    }

    void standardStoreFollowsXdgDataHome()
    {
        // Needs the variable to be set by whoever runs the test, because the standard store is
        // written to further down.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(SqliteUserDefaults::standardPath(),
            QFile::decodeName(dataHome) + u"/tallyra/defaults.sqlite3"_s);
        // An empty value counts as unset, so the path falls back to .local/share in the home
        // directory.
        qputenv("XDG_DATA_HOME", "");
        QCOMPARE(SqliteUserDefaults::standardPath(),
            QDir::homePath() + u"/.local/share/tallyra/defaults.sqlite3"_s);
        // Has to be put back before UserDefaults::current() is used, or the write below could land
        // in the user's real data directory.
        qputenv("XDG_DATA_HOME", dataHome);

        QDir().mkpath(QFile::decodeName(dataHome) + u"/tallyra"_s);
        ::chmod(QByteArray(dataHome + "/tallyra").constData(), 0755);
        // The directory already existed with mode 0755 at this point, so the 0700 found afterwards
        // shows that the store tightens directories it did not create.
        UserDefaults::current().setBool(u"launchAtLogin"_s, true);
        QCOMPARE(modeOf(QFile::decodeName(dataHome) + u"/tallyra"_s), mode_t(0700));
        QVERIFY(
            SqliteUserDefaults(SqliteUserDefaults::standardPath()).boolForKey(u"launchAtLogin"_s));

        // Declared outside the block so that it outlives the swap that refers to it.
        SqliteUserDefaults swapped(m_path);
        {
            const ReplacedDefault<UserDefaults> swap(UserDefaults::processDefault(), swapped);
            QCOMPARE(&UserDefaults::current(), &swapped);
        }
        // The swapped store never got this key, so a true here means the original default is back
        // in place once the swap ends.
        QVERIFY(UserDefaults::current().boolForKey(u"launchAtLogin"_s));
    }

    void damagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("withJournal");
        // Comes to 7200 bytes with no SQLite header at the front, so the file is no database from
        // its first bytes on. The other row keeps a valid first page and fails later.
        QTest::newRow("not a database")
            << QByteArray("{\"typing_record_x\": 42}\n").repeated(300) << true;
        QTest::newRow("damaged pages") << damagedDatabase() << false;
    }

    void damagedFileIsMovedAside()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, withJournal);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QVERIFY(writeFile(m_path, contents));
        // A journal beside the damaged file has to move with it. Left behind, it would sit next to
        // the new database under the name SQLite looks for.
        const QByteArray journal("not a journal either");
        if (withJournal)
            QVERIFY(writeFile(m_path + u"-wal"_s, journal));

        // Capturing starts before the store is built because the rescue and its message happen in
        // the constructor.
        OutputCapture capture(OutputCapture::Stream::error);
        SqliteUserDefaults store(m_path);
        const QString message = capture.lines().join(u'\n');

        QVERIFY(store.isPersistent());
        const QStringList moved = corruptCopies(QFileInfo(m_path).absolutePath());
        QCOMPARE(moved.size(), 1);
        // The suffix is a UTC time stamp: eight digits, a T, six digits and a Z. Only the first
        // copy made in a given second can be sure of this plain form.
        QVERIFY2(QRegularExpression(u"^defaults\\.sqlite3\\.corrupt-\\d{8}T\\d{6}Z$"_s)
                     .match(moved[0])
                     .hasMatch(),
            qPrintable(moved[0]));
        const QString movedPath = QFileInfo(m_path).absolutePath() + u'/' + moved[0];
        // Byte for byte the same contents, so the rescue must not have written to the damaged
        // file.
        QCOMPARE(contentsOf(movedPath), contents);
        if (withJournal)
            QCOMPARE(contentsOf(movedPath + u"-wal"_s), journal);
        QVERIFY2(message.contains(m_path) && message.contains(movedPath), qPrintable(message));

        // The new store works and keeps what it is given.
        QVERIFY(store.dictionaryRepresentation().isEmpty());
        store.setBool(u"launchAtLogin"_s, true);
        QVERIFY(SqliteUserDefaults(m_path).boolForKey(u"launchAtLogin"_s));
        // Opening the path once more above must find a sound database; a second copy would mean
        // that the replacement was itself taken for damaged.
        QCOMPARE(corruptCopies(QFileInfo(m_path).absolutePath()).size(), 1);
    }

    void aDamagedFileKeepsEveryReadableRow()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        constexpr int records = 300;
        // Each value is built from its number, 150 giving "150150..." over 180 bytes. That makes
        // it easy to find in the raw file, and any rescued row can be checked from its key alone.
        const auto valueOf = [](int i) { return QByteArray::number(i).repeated(60); };
        {
            // Closing this last connection moves the journal into the main file. Without the
            // block, the bytes read below could lack most of the records.
            SqliteUserDefaults source(m_path);
            for (int i = 0; i < records; ++i)
                source.setData(u"typing_record_device_"_s + QString::number(i), valueOf(i));
            source.setBool(u"launchAtLogin"_s, true);
        }
        // The page that holds record 150 becomes garbage.
        QByteArray bytes = contentsOf(m_path);
        QVERIFY(spoilPageHolding(bytes, valueOf(150)));
        QVERIFY(writeFile(m_path, bytes));

        OutputCapture capture(OutputCapture::Stream::error);
        SqliteUserDefaults store(m_path);
        const QString message = capture.lines().join(u'\n');
        const auto counts
            = QRegularExpression(u"copied (\\d+) .* (\\d+) could not be read"_s).match(message);
        QVERIFY2(counts.hasMatch(), qPrintable(message));
        const int saved = counts.captured(1).toInt();
        const int lost = counts.captured(2).toInt();
        // Each row is counted either as copied or as lost; the extra one is launchAtLogin.
        QCOMPARE(saved + lost, records + 1);
        // Rows near 150 take a little over 200 bytes, so a page holds about twenty. A limit of 30
        // lets one page go but not its neighbours.
        QVERIFY2(saved >= records - 30, qPrintable(message));
        QVERIFY2(lost >= 1, qPrintable(message));

        const QVariantMap entries = store.dictionaryRepresentation();
        QCOMPARE(entries.size(), saved);
        QVERIFY(!entries.contains(u"typing_record_device_150"_s));
        // Rebuilds the expected value from the number after the last underscore, so a rescued row
        // with mixed-up contents is caught as well as a missing one.
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            if (entry.key() == u"launchAtLogin")
                QCOMPARE(entry.value(), QVariant(true));
            else
                QCOMPARE(
                    entry.value().toByteArray(), valueOf(entry.key().section(u'_', -1).toInt()));
        }
        // The damaged file itself is kept as it was.
        QCOMPARE(contentsOf(QFileInfo(m_path).absolutePath() + u'/'
                     + corruptCopies(QFileInfo(m_path).absolutePath()).constFirst()),
            bytes);
    }

    void aDamagedFileKeepsNotANumber()
    {
        // SQLite keeps NaN as NULL, which the copy must not turn into 0.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        const auto valueOf = [](int i) { return QByteArray::number(i).repeated(60); };
        {
            SqliteUserDefaults source(m_path);
            source.setDouble(u"ratio"_s, std::numeric_limits<double>::quiet_NaN());
            // These records spread the file over several pages, so that the one holding record 50
            // can be ruined while the rescue still finds rows elsewhere.
            for (int i = 0; i < 100; ++i)
                source.setData(u"typing_record_device_"_s + QString::number(i), valueOf(i));
        }
        QByteArray bytes = contentsOf(m_path);
        QVERIFY(spoilPageHolding(bytes, valueOf(50)));
        QVERIFY(writeFile(m_path, bytes));

        OutputCapture capture(OutputCapture::Stream::error);
        SqliteUserDefaults store(m_path);
        QVERIFY2(corruptCopies(QFileInfo(m_path).absolutePath()).size() == 1,
            qPrintable(capture.lines().join(u'\n')));
        // Tested before the value, since an absent key also reads as 0: this tells a lost row from
        // a NaN that was changed on the way.
        QVERIFY(store.dictionaryRepresentation().contains(u"ratio"_s));
        QVERIFY(std::isnan(store.doubleForKey(u"ratio"_s)));
    }

    void secondDamageKeepsTheFirstCopy()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        // Both rounds can fall within one second and so get the same time stamp. The second rescue
        // must then choose another name and not overwrite the first copy.
        for (const QByteArray& garbage :
            { QByteArray("first garbage"), QByteArray("second garbage") }) {
            QVERIFY(writeFile(m_path, garbage.repeated(100)));
            OutputCapture capture(OutputCapture::Stream::error);
            SqliteUserDefaults store(m_path);
        }
        const QStringList moved = corruptCopies(QFileInfo(m_path).absolutePath());
        QCOMPARE(moved.size(), 2);
        QByteArrayList kept;
        for (const QString& name : moved)
            kept << contentsOf(QFileInfo(m_path).absolutePath() + u'/' + name);
        // Sorted by contents, so the test does not depend on how the two copies are named.
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept,
            (QByteArrayList { QByteArray("first garbage").repeated(100),
                QByteArray("second garbage").repeated(100) }));
    }

    void unusableDirectoryKeepsValuesInMemory()
    {
        // A regular file where the directory should be: fails for root too.
        QVERIFY(writeFile(m_dir.filePath(u"blocker"_s), "x"));
        const QString path = m_dir.filePath(u"blocker/tallyra/defaults.sqlite3"_s);

        OutputCapture capture(OutputCapture::Stream::error);
        SqliteUserDefaults store(path);
        const QString message = capture.lines().join(u'\n');
        // The message has to name the path that is in the way and the system's reason, not just
        // say that the store failed.
        QVERIFY2(message.contains(m_dir.filePath(u"blocker"_s))
                && message.contains(u"Not a directory"_s),
            qPrintable(message));
        QVERIFY(!store.isPersistent());

        // Working in memory, the store still signals and answers reads; what differs is
        // isPersistent() and that no file appears.
        QSignalSpy changed(&store, &UserDefaults::valueChanged);
        store.setData(u"record"_s, "{}");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.dataForKey(u"record"_s), QByteArray("{}"));
        QVERIFY(!QFileInfo::exists(path));
    }

    void readsTellAbsentFromFailed()
    {
        {
            SqliteUserDefaults store(m_path);
            store.setBool(u"launchAtLogin"_s, true);
            QVERIFY(store.read(u"launchAtLogin"_s).hasValue());
            QCOMPARE(store.read(u"launchAtLogin"_s).value(), QVariant(true));
            QVERIFY(store.read(u"missing"_s).isAbsent());
        }
        // A store working in memory knows only what this session wrote.
        QVERIFY(writeFile(m_dir.filePath(u"blocker"_s), "x"));
        OutputCapture capture(OutputCapture::Stream::error);
        SqliteUserDefaults store(m_dir.filePath(u"blocker/tallyra/defaults.sqlite3"_s));
        // The key was never written in this session and the file cannot be consulted, so the
        // answer is "failed" and not "absent". value() cannot show the difference and returns an
        // invalid QVariant for both.
        QVERIFY(store.read(u"launchAtLogin"_s).isFailed());
        QCOMPARE(store.value(u"launchAtLogin"_s), QVariant());
        store.setBool(u"launchAtLogin"_s, false);
        QCOMPARE(store.read(u"launchAtLogin"_s).value(), QVariant(false));
    }

    void changesByAnotherConnectionAreNoticed()
    {
        SqliteUserDefaults store(m_path);
        QSignalSpy elsewhere(&store, &UserDefaults::changedElsewhere);
        store.setData(u"record"_s, "1");
        // The store's own write must not be mistaken for someone else's, so the first check stays
        // silent.
        store.checkForOutsideChanges();
        QCOMPARE(elsewhere.size(), 0);
        // The temporary store opens a second connection, writes and closes again within this
        // statement.
        SqliteUserDefaults(m_path).setData(u"record"_s, "2");
        store.checkForOutsideChanges();
        QCOMPARE(elsewhere.size(), 1);
        // A change is reported once; checking again without a new write adds nothing.
        store.checkForOutsideChanges();
        QCOMPARE(elsewhere.size(), 1);
        QCOMPARE(store.dataForKey(u"record"_s), QByteArray("2"));
    }

    void aCheckedWriteGivesWayToAnotherConnectionsWrite()
    {
        SqliteUserDefaults store(m_path);
        QSignalSpy elsewhere(&store, &UserDefaults::changedElsewhere);
        QSignalSpy written(&store, &UserDefaults::valueChanged);
        QCOMPARE(store.setDataUnlessChangedElsewhere(u"record"_s, "1"),
            UserDefaults::WriteResult::stored);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).at(1), QVariant(QByteArray("1")));

        SqliteUserDefaults(m_path).setData(u"record"_s, "2");
        // The value "2" was written behind this store's back, so the write is turned down,
        // changedElsewhere is sent and valueChanged is not. The caller gets a chance to take in
        // the other value first.
        QCOMPARE(store.setDataUnlessChangedElsewhere(u"record"_s, "3"),
            UserDefaults::WriteResult::changedElsewhere);
        QCOMPARE(elsewhere.size(), 1);
        QCOMPARE(written.size(), 1);
        QCOMPARE(SqliteUserDefaults(m_path).dataForKey(u"record"_s), QByteArray("2"));
        // Seen now: the next checked write goes through.
        QCOMPARE(store.setDataUnlessChangedElsewhere(u"record"_s, "4"),
            UserDefaults::WriteResult::stored);
        QCOMPARE(SqliteUserDefaults(m_path).dataForKey(u"record"_s), QByteArray("4"));
        QCOMPARE(elsewhere.size(), 1);
    }

    void secondProcessReadsAndWritesWhileThisOneWrites()
    {
        SqliteUserDefaults store(m_path);
        store.setData(u"counter"_s, "0");
        QProcess reader;
        // Runs this same executable in its --reader mode, which ends up in runReader with 1500
        // rounds.
        reader.start(QCoreApplication::applicationFilePath(), { u"--reader"_s, m_path, u"1500"_s });
        QVERIFY(reader.waitForStarted());
        qint64 written = 0;
        // Writes for as long as the reader runs, so that the two really overlap. The upper limit
        // ends the loop if the reader hangs.
        while (reader.state() != QProcess::NotRunning && written < 200000) {
            QCOMPARE(store.setData(u"counter"_s, QByteArray::number(++written)),
                UserDefaults::WriteResult::stored);
            // No event loop runs here, so without this call QProcess would not notice the exit and
            // state() would stay at Running.
            reader.waitForFinished(0);
        }
        // The state is asked first because waitForFinished returns false for a process that has
        // already ended.
        QVERIFY(reader.state() == QProcess::NotRunning || reader.waitForFinished(60000));
        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.readAllStandardError(), QByteArray());
        QCOMPARE(reader.exitCode(), 0);
        QVERIFY(written > 1);
        // The reader's rounds count from 0, so its last write is 1499.
        QCOMPARE(store.dataForKey(u"reader"_s), QByteArray("1499"));
    }

    void lockedStoreIsWaitedFor()
    {
        SqliteUserDefaults store(m_path);
        StoreTest::LockHolder holder;
        QVERIFY(holder.start(m_path, 700));

        // Waits for the other process's transaction.
        QCOMPARE(store.setData(u"record"_s, "{}"), UserDefaults::WriteResult::stored);
        QVERIFY(holder.finishedCleanly());
        // Both writes survive: the one from the other process's transaction and the one that
        // waited for it.
        QVERIFY(store.boolForKey(u"holder"_s));
        QCOMPARE(store.dataForKey(u"record"_s), QByteArray("{}"));
    }

    void aGuardFileInTheWayDoesNotHoldTheStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_s;
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("another machine's") << u"other host"_s;
    }

    void aGuardFileInTheWayDoesNotHoldTheStore()
    {
        // Left by a crash, a copied home or anything else: nobody holds it.
        QFETCH(QString, kind);
        QDir().mkpath(QFileInfo(m_path).path());
        const QString guard = m_path + u".lock"_s;
        // Opening a FIFO for reading blocks until someone opens the other end, so a store that
        // simply opened its guard file could hang here for good.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(guard).constData(), 0600), 0);
        else
            QVERIFY(writeFile(guard, kind == u"empty" ? QByteArray() : "1\ntallyra\nelsewhere\n"));
        // Started before the store is built, because any waiting for the guard would happen in the
        // constructor.
        QElapsedTimer clock;
        clock.start();
        SqliteUserDefaults store(m_path);
        QVERIFY(store.isPersistent());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

private:
    // A real store whose pages after the first are overwritten.
    QByteArray damagedDatabase()
    {
        const QString path = m_dir.filePath(u"source.sqlite3"_s);
        {
            // The block closes the source so that its rows are in the main file before the bytes
            // are read.
            SqliteUserDefaults source(path);
            for (int i = 0; i < 400; ++i)
                source.setData(
                    u"typing_record_device_"_s + QString::number(i), QByteArray(300, 'r'));
        }
        QByteArray bytes = contentsOf(path);
        QFile::remove(path);
        // Starting at 4096 leaves the first page and its header whole, so the file still passes
        // for a database. A step of 97 hits each full page at least 42 times.
        for (qsizetype i = 4096; i < bytes.size(); i += 97)
            bytes[i] = char(0xa5);
        return bytes;
    }

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are initialised in the order they are declared, and this one
    // is computed from the directory.
    const QString m_path = StoreTest::storePath(m_dir);
};

int main(int argc, char* argv[])
{
    // Helper modes return before Qt Test is started, which would otherwise try to read their
    // arguments as its own options or test names.
    if (argc == 4 && std::strcmp(argv[1], "--reader") == 0)
        return runReader(QFile::decodeName(argv[2]), std::atoi(argv[3]));
    if (const std::optional<int> helped = StoreTest::runHelperMode(argc, argv))
        return *helped;
    QCoreApplication app(argc, argv);
    TestSqliteUserDefaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sqlite_user_defaults.moc"
