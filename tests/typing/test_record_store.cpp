// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard monitor's record store does with entries it did not write
// itself: damaged or misdated records, edits by another process, and a store
// file that cannot be opened for a while. Always against real SQLite files.
#include "platform/linux/SqliteUserDefaults.h"
#include "support/MonitorStandIns.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"
#include "typing/KeyboardMonitor.h"
#include "typing/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Plants records in a SQLite store, runs one or two monitors over it, sends key-downs and reads
// the file back through a separate connection. init() builds a fresh world per test, with the
// clock at 14:20 in this zone, so new key-downs land in hour 14 while planted counts sit in other
// hours. Monitors alive together share one session that ends with the last of them, so a test that
// needs a second run must release them all first.
const QTimeZone newYork("America/New_York");
// Has to match the device name and the day that init() sets up, or the tests would plant and read
// under a key the monitor does not use.
const auto todayKey = u"typing_record_Studio_2024-05-01"_s;

// Puts the whole count into one hour, so the daily count equals the hourly sum: recordOf(date, 5)
// has 5 in hour 13 and 0 elsewhere. The hour must be 0 to 23 and is not taken from the date.
TypingRecord recordOf(const QDateTime& date, qint64 count, int hour = 13)
{
    QList<qint64> hours(24, 0);
    hours[hour] = count;
    return TypingRecord(
        u"E"_s, u"Studio"_s, date, count, hours, DeviceInfo { u"Studio"_s, u"Studio"_s, u"os"_s });
}

} // namespace

class TestRecordStore final : public QObject {
    Q_OBJECT

private:
    // Optional so that init() can rebuild it for each test. Monitors are locals of the test
    // functions and so are gone before cleanup() resets it.
    std::optional<MonitorStandIns> m_world;

    // The null stands where other tests pass a FirestoreService, so these monitors work on the
    // local store only.
    std::unique_ptr<KeyboardMonitor> makeMonitor()
    {
        return std::make_unique<KeyboardMonitor>(nullptr);
    }

    // What another process reading the file finds.
    static QVariant storedValue(const QString& file, const QString& key)
    {
        // Opens a new connection for each read, so the answer comes from the file and not from the
        // object the monitors write through.
        return SqliteUserDefaults(file).value(key);
    }
    // Empty when the key is absent, holds something other than bytes or does not decode. Callers
    // that use -> on it count on the record being there.
    std::optional<TypingRecord> storedRecord(const QString& key)
    {
        const QVariant value = storedValue(m_world->store.filePath(), key);
        // The type check matters because QVariant would turn a string into bytes on request, and a
        // value stored as text would then be decoded like a record.
        return value.typeId() == QMetaType::QByteArray ? TypingRecord::fromJson(value.toByteArray())
                                                       : std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        m_world.emplace(at("2024-05-01T14:20:00", newYork), u"Studio"_s);
        m_world->useZone(newYork);
    }

    void cleanup() { m_world.reset(); }

    void anUndecodableRecordIsKeptAside_data()
    {
        // The column is a QVariant because the last row stores a string while the others store
        // bytes.
        QTest::addColumn<QVariant>("damaged");
        QTest::newRow("malformed") << QVariant(QByteArray("{\"id\": \"E\", \"dailyCount\": 5"));
        QTest::newRow("not a number") << QVariant(QByteArray(
            R"({"id":"E","deviceId":"Studio","date":NaN,"dailyCount":5,"hourlyCounts":[],"deviceInfo":{}})"));
        // This one is well-formed JSON, so it has to be caught when the members are read, not when
        // the text is parsed.
        QTest::newRow("wrong member type") << QVariant(QByteArray(
            R"({"id":"E","deviceId":"Studio","date":"today","dailyCount":5,"hourlyCounts":[],)"
            R"("deviceInfo":{"id":"Studio","name":"Studio","osVersion":"os"}})"));
        QTest::newRow("a string, not data") << QVariant(u"5 key-downs"_s);
    }

    void anUndecodableRecordIsKeptAside()
    {
        QFETCH(QVariant, damaged);
        // The value and the capture must both be in place before the first monitor is made, as the
        // copy and its one line on stderr are expected straight after construction.
        m_world->store.store().setValue(todayKey, damaged);
        OutputCapture stderrLines(OutputCapture::Stream::error);
        auto monitor = makeMonitor();
        auto menu = makeMonitor(); // over the same session: nothing more to keep
        const QString kept = u"damaged."_s + todayKey;
        QCOMPARE(storedValue(m_world->store.filePath(), kept), damaged);
        const QStringList lines = stderrLines.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(todayKey) && lines[0].contains(kept), qPrintable(lines[0]));

        // Counting starts afresh under the normal key: the first key-down gives 1, and the copy
        // stays as it was.
        m_world->keys.press();
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 1);
        QCOMPARE(storedValue(m_world->store.filePath(), kept), damaged);
        // A second damaged value the same day, found by the next run, does
        // not replace the first copy.
        monitor.reset();
        // Both handles have to go, or the next monitor would join the running session instead of
        // starting a new run.
        menu.reset();
        m_world->store.store().setValue(todayKey, u"again"_s);
        const auto second = makeMonitor();
        QCOMPARE(storedValue(m_world->store.filePath(), kept), damaged);
        QCOMPARE(storedValue(m_world->store.filePath(), kept + u".2"_s), QVariant(u"again"_s));
    }

    // The key decides the day: a record dated 2023 under the key for 2024-05-01 keeps its id and
    // count but takes the key's date, so 40 and two key-downs make 42.
    void aMisdatedRecordCountsOnUnderItsKey()
    {
        const TypingRecord misdated = recordOf(at("2023-02-03T10:00:00", newYork), 40);
        m_world->store.store().setData(todayKey, *misdated.toJson());
        const auto monitor = makeMonitor();
        QCOMPARE(monitor->currentRecord().dailyCount(), 40);
        QCOMPARE(monitor->currentRecord().dateKey(), u"2024-05-01"_s);
        m_world->keys.press(2);
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 42);
        QCOMPARE(storedRecord(todayKey)->dateKey(), u"2024-05-01"_s);
        QCOMPARE(storedRecord(todayKey)->id(), misdated.id());
        // No second entry may appear, neither one for the date of 2023 nor a copy set aside.
        QCOMPARE(
            m_world->store.store().dictionaryRepresentation().keys(), QStringList { todayKey });
    }

    // An empty optional means the other process deletes the record. The count then restarts at 1,
    // while a written 1000 goes on to 1001.
    void anotherProcessesEditIsTakenIn_data()
    {
        QTest::addColumn<std::optional<qint64>>("written");
        QTest::addColumn<int>("monitors");
        QTest::addColumn<qint64>("afterOneKeyDown");
        QTest::newRow("write") << std::optional<qint64>(1000) << 1 << qint64(1001);
        QTest::newRow("delete") << std::optional<qint64>() << 1 << qint64(1);
        QTest::newRow("write, two monitors") << std::optional<qint64>(1000) << 2 << qint64(1001);
        QTest::newRow("delete, two monitors") << std::optional<qint64>() << 2 << qint64(1);
    }

    void anotherProcessesEditIsTakenIn()
    {
        QFETCH(std::optional<qint64>, written);
        QFETCH(int, monitors);
        QFETCH(qint64, afterOneKeyDown);
        std::vector<std::unique_ptr<KeyboardMonitor>> running;
        for (int i = 0; i < monitors; ++i)
            running.push_back(makeMonitor());
        m_world->keys.press(15);
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 15);

        {
            // Its own connection to the file, as `tallyra defaults` has.
            SqliteUserDefaults otherProcess(m_world->store.filePath());
            // One minute back is still the same day, and hour 9 leaves hour 14 free for the check
            // below.
            if (written)
                otherProcess.setData(
                    todayKey, *recordOf(m_world->clock.now().addSecs(-60), *written, 9).toJson());
            else
                otherProcess.removeObject(todayKey);
        }
        // The next key-down builds on what the file holds now, so the 15 counted before are
        // neither added to the 1000 nor brought back after the delete.
        m_world->keys.press();
        QCOMPARE(storedRecord(todayKey)->dailyCount(), afterOneKeyDown);
        QCOMPARE(storedRecord(todayKey)->hourlyCounts()[14], 1);
        for (const auto& monitor : running)
            QCOMPARE(monitor->currentRecord().dailyCount(), afterOneKeyDown);
        m_world->keys.press();
        QCOMPARE(storedRecord(todayKey)->dailyCount(), afterOneKeyDown + 1);
    }

    void twoMonitorsStoreEachKeyDownOnce_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::newRow("the first to count is ahead") << 0;
        QTest::newRow("the second to count is ahead") << 1;
    }

    void twoMonitorsStoreEachKeyDownOnce()
    {
        QFETCH(int, ahead);
        const std::array monitors { makeMonitor(), makeMonitor() };
        // Made after the monitors, so it counts only writes caused by the key-downs: 50 for two
        // monitors, not 100.
        QSignalSpy writes(&m_world->store.store(), &UserDefaults::valueChanged);
        m_world->keys.press(50);
        QCOMPARE(writes.size(), 50);
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 50);

        // A key-down counted through one handle is counted and written once.
        monitors[ahead]->recordKeystroke();
        QCOMPARE(writes.size(), 51);
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 51);
        // 1 - ahead picks the other handle, which must show the count although it did not take the
        // key-down itself.
        QCOMPARE(monitors[1 - ahead]->currentRecord().dailyCount(), 51);
        m_world->keys.press();
        QCOMPARE(storedRecord(todayKey)->dailyCount(), 52);
        QCOMPARE(monitors[ahead]->currentRecord().dailyCount(), 52);
    }

    void aStoreThatCannotBeOpenedLosesNothing_data()
    {
        QTest::addColumn<bool>("atExit");
        QTest::addColumn<int>("monitors");
        QTest::newRow("opens on the retry timer") << false << 1;
        QTest::newRow("opens before exit") << true << 1;
        QTest::newRow("opens on the retry timer, two monitors") << false << 2;
        QTest::newRow("opens before exit, two monitors") << true << 2;
    }

    void aStoreThatCannotBeOpenedLosesNothing()
    {
        QFETCH(bool, atExit);
        QFETCH(int, monitors);
        // Today's record, counted in an earlier session, in a file that
        // cannot be reached yet: a regular file stands where its folder goes.
        QTemporaryDir home;
        const QString folder = home.filePath(u"tallyra"_s);
        const QString file = folder + u"/defaults.sqlite3"_s;
        const QString aside = home.filePath(u"aside"_s);
        {
            // The inner scope closes this connection before the folder is moved into place.
            SqliteUserDefaults earlier(aside + u"/defaults.sqlite3"_s);
            earlier.setData(todayKey, *recordOf(m_world->clock.now().addSecs(-3600), 5).toJson());
            // An unrelated key, to show later that the earlier file was added to and not replaced.
            earlier.setBool(u"launchAtLogin"_s, true);
        }
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Declared outside the capture's scope so that it outlives it, and before the swap so that
        // the default is restored while this store still exists.
        std::optional<SqliteUserDefaults> store;
        {
            OutputCapture stderrLines(OutputCapture::Stream::error);
            store.emplace(file);
        }
        QVERIFY(!store->isPersistent());
        const ReplacedDefault<UserDefaults> swapped(UserDefaults::processDefault(), *store);
        auto monitor = makeMonitor();
        auto second = monitors == 2 ? makeMonitor() : nullptr;
        m_world->keys.press(3);
        // Only the new key-downs show, since the 5 in the file are out of reach.
        QCOMPARE(monitor->currentRecord().dailyCount(), 3);

        // The blocking file must be gone before the folder can take its name.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
        // Falls back to an empty record, so polling before the write has landed fails the
        // comparison instead of reading an empty optional.
        const auto stored = [&] {
            const QVariant value = storedValue(file, todayKey);
            return TypingRecord::fromJson(value.toByteArray()).value_or(TypingRecord());
        };
        {
            OutputCapture stderrLines(OutputCapture::Stream::error);
            if (atExit) {
                // The session ends with its last handle.
                second.reset();
                monitor.reset();
            } else
                store->retryOpen(); // what its timer does
            // The 5 from the file and the 3 counted meanwhile are added, hour by hour: 5 stay in
            // hour 13 and 3 go to hour 14.
            QTRY_COMPARE(stored().dailyCount(), 8);
        }
        QVERIFY(store->isPersistent());
        QCOMPARE(stored().hourlyCounts()[13], 5);
        QCOMPARE(stored().hourlyCounts()[14], 3);
        QCOMPARE(storedValue(file, u"launchAtLogin"_s), QVariant(true));
        if (monitor) {
            m_world->keys.press();
            QCOMPARE(stored().dailyCount(), 9);
        }
        // Releasing the handles must not add the 3 a second time. In the exit rows they are
        // already null and the resets do nothing.
        const qint64 counted = monitor ? 9 : 8;
        monitor.reset();
        second.reset();
        QCOMPARE(stored().dailyCount(), counted);
    }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "test_record_store.moc"
