// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Calendar.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "typing/KeyboardMonitor.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Drives KeyboardMonitor with simulated key-downs, a settable clock and time zone, and a store
// file of its own, then compares the record held in memory with the one on disk. Each test runs in
// a new m_world, where the clock and zone must be set before a monitor is made, because
// construction loads or creates the record of the current UTC date. Key-downs are then filed under
// the local hour, while checkDateChange and startNewDay move on to another day. Monitors alive at
// the same time share one session, so several tests make two and expect a single count.
const QTimeZone tokyo("Asia/Tokyo");
const QTimeZone newYork("America/New_York");

// Forwards to the real store, but its reads can fail as those of a busy or
// failing disk do.
class FailingReads final : public UserDefaults {
public:
    // Only a reference is kept, so the real store must outlive this wrapper.
    explicit FailingReads(UserDefaults& real)
        : m_real(real)
    {
        // Passes on the change signals of the real store, so that whoever listens to the wrapper
        // still hears about writes.
        connect(&real, &UserDefaults::valueChanged, this, &UserDefaults::valueChanged);
    }

    // Starts true, so that a monitor made over this store meets the failure in its very first
    // load.
    bool failReads = true;

    QVariant value(const QString& key) const override
    {
        // This call has no way to report an error: a failed read looks like a missing key here,
        // and only read tells the two apart.
        return failReads ? QVariant() : m_real.value(key);
    }
    ReadResult<QVariant> read(const QString& key) const override
    {
        return failReads ? ReadResult<QVariant>::failed(u"disk busy"_s) : m_real.read(key);
    }
    // Writes go through even while reads fail, so a record saved too early would really overwrite
    // the stored one.
    WriteResult setValue(const QString& key, const QVariant& value) override
    {
        return m_real.setValue(key, value);
    }
    WriteResult removeObject(const QString& key) override { return m_real.removeObject(key); }
    QVariantMap dictionaryRepresentation() const override
    {
        return m_real.dictionaryRepresentation();
    }

private:
    UserDefaults& m_real;
};

} // namespace

class TestKeyboardMonitor final : public QObject {
    Q_OBJECT

private:
    // Optional so that init can build it afresh and cleanup can destroy it around each test.
    std::optional<MonitorStandIns> m_world;

    void useZone(const QTimeZone& zone) { m_world->useZone(zone); }

    // Passes null where the syncing tests pass a Firestore service, as these tests look at local
    // counting and storing only.
    std::unique_ptr<KeyboardMonitor> makeMonitor()
    {
        return std::make_unique<KeyboardMonitor>(nullptr);
    }

    // What a fresh process would read from the store file.
    std::optional<TypingRecord> storedRecord(const QString& key)
    {
        SqliteUserDefaults reader(m_world->store.filePath());
        const auto data = reader.dataForKey(key);
        // A missing entry and one that does not decode both give nullopt, so a test that uses the
        // result with -> relies on a valid entry being there.
        return data ? TypingRecord::fromJson(*data) : std::nullopt;
    }

    // Puts a record under its own key without any monitor. It must run before makeMonitor for the
    // monitor to find it at construction.
    void store(const TypingRecord& record)
    {
        m_world->store.store().setData(KeyboardMonitor::storageKey(record), *record.toJson());
    }

private Q_SLOTS:
    void init()
    {
        // 14:20 in New York is 18:20 UTC, so unless a test moves the clock its key ends in
        // 2024-05-01 and its key-downs land in hour 14.
        m_world.emplace(at("2024-05-01T14:20:00", newYork), u"Studio"_s);
        useZone(newYork);
    }

    // Qt Test calls this after a failed test too, so no store or clock leaks into the next one.
    // The monitors are locals of the test functions and are gone by then.
    void cleanup() { m_world.reset(); }

    void constructionStartsCountingWithoutStoring()
    {
        const auto monitor = makeMonitor();
        QVERIFY(monitor->isMonitoring());
        QCOMPARE(m_world->keys.handlerCount(), 1);
        QCOMPARE(monitor->currentRecord().dailyCount(), 0);
        QCOMPARE(monitor->currentRecord().deviceId(), u"Studio"_s);
        // A new record stays in memory until the first key-down; merely making a monitor must not
        // leave an empty entry behind.
        QVERIFY(m_world->store.store().dictionaryRepresentation().isEmpty());

        // Starting while already monitoring must not install a second handler, which would count
        // each key twice.
        monitor->startMonitoring();
        QCOMPARE(m_world->keys.installCalls(), 1);
        QVERIFY(monitor->isMonitoring());
    }

    void startAndStop()
    {
        const auto monitor = makeMonitor();
        QSignalSpy changes(monitor.get(), &KeyboardMonitor::isMonitoringChanged);
        monitor->stopMonitoring();
        QVERIFY(!monitor->isMonitoring());
        QCOMPARE(m_world->keys.handlerCount(), 0);
        // The second stop has nothing to remove and changes no state, hence one removal and one
        // signal for two calls.
        monitor->stopMonitoring();
        QCOMPARE(m_world->keys.removeCalls(), 1);
        QCOMPARE(changes.count(), 1);

        // These three fall between stop and start and are not made up for later, so only the two
        // that follow the start count.
        m_world->keys.press(3);
        QCOMPARE(monitor->currentRecord().dailyCount(), 0);
        monitor->startMonitoring();
        m_world->keys.press(2);
        QCOMPARE(monitor->currentRecord().dailyCount(), 2);
    }

    void refusedInstallIsRetriedAtTheNextStart()
    {
        m_world->keys.setRefusing(true);
        const auto monitor = makeMonitor();
        // The monitor reports that it is monitoring although the handler was refused. The stop
        // below then finds no handler to remove, and the next start tries again, which makes the
        // second install call.
        QVERIFY(monitor->isMonitoring());
        monitor->stopMonitoring();
        QCOMPARE(m_world->keys.removeCalls(), 0);
        m_world->keys.setRefusing(false);
        monitor->startMonitoring();
        QCOMPARE(m_world->keys.installCalls(), 2);
        m_world->keys.press();
        QCOMPARE(monitor->currentRecord().dailyCount(), 1);
    }

    void releaseRemovesTheHandler()
    {
        auto monitor = makeMonitor();
        // The press below would reach a destroyed object if the handler outlived its monitor.
        monitor.reset();
        QCOMPARE(m_world->keys.handlerCount(), 0);
        m_world->keys.press(); // must not reach the released monitor
    }

    void keyDownGoesToTheLocalHourAndIsStored_data()
    {
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("hour");

        QTest::newRow("new york 14:20") << newYork << at("2024-05-01T14:20:00", newYork) << 14;
        // 08:05 in Tokyo is 23:05 UTC of the day before, so the key-downs go to hour 8 of a record
        // whose key ends in 2024-05-01. The hour follows local time, the key follows UTC.
        QTest::newRow("tokyo 08:05") << tokyo << at("2024-05-02T08:05:00", tokyo) << 8;
        QTest::newRow("tokyo 23:59") << tokyo << at("2024-05-02T23:59:59", tokyo) << 23;
        QTest::newRow("utc 00:00")
            << QTimeZone::utc() << at("2024-05-01T00:00:00", QTimeZone::utc()) << 0;
    }

    void keyDownGoesToTheLocalHourAndIsStored()
    {
        QFETCH(QTimeZone, zone);
        QFETCH(QDateTime, moment);
        QFETCH(int, hour);

        // Zone and clock come before the monitor, since the record it creates takes its date from
        // them.
        useZone(zone);
        m_world->clock.set(moment);
        const auto monitor = makeMonitor();
        QSignalSpy changes(monitor.get(), &KeyboardMonitor::currentRecordChanged);
        m_world->keys.press(3);
        // At least one signal per key-down is required; more are allowed.
        QVERIFY(changes.count() >= 3);

        const TypingRecord& record = monitor->currentRecord();
        QCOMPARE(record.dailyCount(), 3);
        QList<qint64> expected(24, 0);
        expected[hour] = 3;
        QCOMPARE(record.hourlyCounts(), expected);
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(record)), std::optional(record));
        QCOMPARE(KeyboardMonitor::storageKey(record),
            u"typing_record_Studio_"_s + moment.toUTC().date().toString(Qt::ISODate));
    }

    void midnightWithoutSuspendKeepsTheRecord()
    {
        m_world->clock.set(at("2024-05-01T09:00:00", newYork));
        const auto monitor = makeMonitor();
        m_world->keys.press(2);
        const QString id = monitor->currentRecord().id();
        const QString key = KeyboardMonitor::storageKey(monitor->currentRecord());

        // The clock passes midnight but nothing calls checkDateChange, so the third press joins
        // the same record: 2 in hour 9 and 1 in hour 0 make 3, still under 2024-05-01.
        m_world->clock.set(at("2024-05-02T00:10:00", newYork));
        m_world->keys.press();
        const TypingRecord& record = monitor->currentRecord();
        QCOMPARE(record.id(), id);
        QCOMPARE(record.dateKey(), u"2024-05-01"_s);
        QCOMPARE(record.dailyCount(), 3);
        QCOMPARE(record.hourlyCounts()[9], 2);
        QCOMPARE(record.hourlyCounts()[0], 1);
        QCOMPARE(storedRecord(key), std::optional(record));
    }

    void loadsTodaysRecordAtConstruction_data()
    {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("constructed");
        QTest::addColumn<bool>("found");

        // Today's key is the UTC date of now.
        QTest::newRow("later the same day")
            << at("2024-05-02T10:00:00", tokyo) << at("2024-05-02T18:00:00", tokyo) << true;
        // Created at 01:00 UTC on 1 May and looked up at 23:00 UTC on 1 May: the local day
        // differs, the key does not.
        QTest::newRow("tokyo 08:00 finds the previous local day's record")
            << at("2024-05-01T10:00:00", tokyo) << at("2024-05-02T08:00:00", tokyo) << true;
        // Two hours later it is 01:00 UTC on 2 May, so the key has moved on and the earlier record
        // is not found.
        QTest::newRow("tokyo 10:00 looks under the new date")
            << at("2024-05-01T10:00:00", tokyo) << at("2024-05-02T10:00:00", tokyo) << false;
    }

    void loadsTodaysRecordAtConstruction()
    {
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, constructed);
        QFETCH(bool, found);

        useZone(tokyo);
        m_world->clock.set(created);
        TypingRecord earlier;
        {
            // The first monitor has to be gone before the second is made. While it lived, the
            // second would share its session and take the record from there instead of loading it
            // from the store.
            const auto first = makeMonitor();
            m_world->keys.press(4);
            earlier = first->currentRecord();
        }
        m_world->clock.set(constructed);
        const auto monitor = makeMonitor();
        if (found) {
            QCOMPARE(monitor->currentRecord(), earlier);
            m_world->keys.press();
            // Four stored key-downs plus this one: the loaded record is counted on, not restarted.
            QCOMPARE(storedRecord(KeyboardMonitor::storageKey(earlier))->dailyCount(), 5);
        } else {
            QCOMPARE(monitor->currentRecord().dailyCount(), 0);
            QVERIFY(monitor->currentRecord().id() != earlier.id());
            // The new record has another key, so the earlier entry must remain as it was.
            QCOMPARE(storedRecord(KeyboardMonitor::storageKey(earlier)), std::optional(earlier));
        }
    }

    void undecodableEntryIsIgnoredThenReplaced()
    {
        const QString key = u"typing_record_Studio_2024-05-01"_s;
        m_world->store.store().setData(key, "not a record");
        // The other way an entry can be unusable: a string where data is expected. Its key is that
        // of the next day, so it plays no part in the monitor's own load.
        m_world->store.store().setString(u"typing_record_Studio_2024-05-02"_s, u"text"_s);
        const auto monitor = makeMonitor();
        QCOMPARE(monitor->loadRecord(key), std::nullopt);
        QCOMPARE(monitor->loadRecord(u"typing_record_Studio_2024-05-02"_s), std::nullopt);
        QCOMPARE(monitor->currentRecord().dailyCount(), 0);
        // The first key-down stores the fresh record over the unreadable entry, which leaves a
        // count of 1.
        m_world->keys.press();
        QCOMPARE(storedRecord(key)->dailyCount(), 1);
    }

    void shortStoredRecordIsPaddedAndCountsSaturate()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        // Dated an hour before now, at 13:20, so it shares today's UTC date and is loaded. It has
        // only three hourly entries, and both its daily count and hour 0 are at the largest value.
        const TypingRecord stored(u"S"_s, u"Studio"_s, m_world->clock.now().addSecs(-3600), max,
            { max, 1, 2 }, DeviceInfo { u"Studio"_s, u"Studio"_s, u"os"_s });
        store(stored);
        const auto monitor = makeMonitor();
        QCOMPARE(monitor->currentRecord().hourlyCounts().size(), 24);
        // Adding to the daily count would overflow, so it stays at the maximum. Hour 14 lies
        // beyond the three stored entries; padded with zero, it takes both key-downs.
        m_world->keys.press(2);
        const auto saved = storedRecord(KeyboardMonitor::storageKey(stored));
        QCOMPARE(saved->id(), u"S"_s);
        QCOMPARE(saved->dailyCount(), max);
        QCOMPARE(saved->hourlyCounts().mid(0, 3), (QList<qint64> { max, 1, 2 }));
        QCOMPARE(saved->hourlyCounts()[14], 2);
    }

    void failedLoadAtStartLosesNothing_data()
    {
        QTest::addColumn<int>("monitors");
        QTest::newRow("one monitor") << 1;
        QTest::newRow("two monitors") << 2;
    }

    void failedLoadAtStartLosesNothing()
    {
        QFETCH(int, monitors);
        QList<qint64> hours(24, 0);
        // Hour 13 matches the record's date of 13:20, so the old count stays apart from the new
        // key-down in hour 14.
        hours[13] = 5;
        const TypingRecord earlier(u"E"_s, u"Studio"_s, m_world->clock.now().addSecs(-3600), 5,
            hours, DeviceInfo { u"Studio"_s, u"Studio"_s, u"os"_s });
        store(earlier);
        FailingReads failing(m_world->store.store());
        {
            // Declared ahead of the monitors, so they are made while the failing store is the
            // default and destroyed before the replacement ends.
            const ReplacedDefault<UserDefaults> swapped(UserDefaults::processDefault(), failing);
            const auto monitor = makeMonitor();
            const auto second = monitors == 2 ? makeMonitor() : nullptr;
            // The monitor starts from zero because it could not read the entry, not because there
            // is none. It has to remember that difference to avoid losing the five.
            QCOMPARE(monitor->currentRecord().dailyCount(), 0);
            failing.failReads = false;
            // With reads working again, this key-down brings in the stored record: 5 plus 1 gives
            // 6, for both monitors when there are two.
            m_world->keys.press();
            QCOMPARE(monitor->currentRecord().dailyCount(), 6);
            if (second)
                QCOMPARE(second->currentRecord().dailyCount(), 6);
        }
        const auto saved = storedRecord(KeyboardMonitor::storageKey(earlier));
        // The stored record's id survives; the one created after the failed load gives way to it.
        QCOMPARE(saved->id(), u"E"_s);
        QCOMPARE(saved->dailyCount(), 6);
        QCOMPARE(saved->hourlyCounts()[13], 5);
        QCOMPARE(saved->hourlyCounts()[14], 1);
    }

    void resumeTheSameDayKeepsTheRecord()
    {
        m_world->clock.set(at("2024-05-01T10:15:00", newYork));
        const auto monitor = makeMonitor();
        m_world->keys.press(3);
        const TypingRecord before = monitor->currentRecord();
        m_world->clock.set(at("2024-05-01T10:40:00", newYork));
        // The argument is the moment counting was suspended, which is weighed against the clock's
        // now.
        monitor->checkDateChange(at("2024-05-01T10:15:00", newYork));
        QCOMPARE(monitor->currentRecord(), before);
        // Another hour the same day syncs but keeps the record as well.
        m_world->clock.set(at("2024-05-01T11:05:00", newYork));
        monitor->checkDateChange(at("2024-05-01T10:15:00", newYork));
        QCOMPARE(monitor->currentRecord(), before);
    }

    void resumeOnANewDayStartsAStoredFreshRecord()
    {
        // Made at 09:00 New York time, so the next morning has another UTC date.
        m_world->clock.set(at("2024-05-01T09:00:00", newYork));
        const auto monitor = makeMonitor();
        m_world->keys.press(5);
        // Copied by value, because the monitor's current record is replaced below and the old one
        // is still needed for comparison.
        const TypingRecord yesterday = monitor->currentRecord();

        m_world->clock.set(at("2024-05-02T00:05:00", newYork));
        // In UTC both moments fall on 2 May, at 03:50 and 04:05, so their UTC dates alone could
        // not show that a new day has begun; the local dates do.
        monitor->checkDateChange(at("2024-05-01T23:50:00", newYork));
        const TypingRecord& today = monitor->currentRecord();
        QVERIFY(today.id() != yesterday.id());
        QCOMPARE(today.dailyCount(), 0);
        QCOMPARE(today.date(), m_world->clock.now());
        // Unlike the record made at construction, this one is stored at once, before any key-down.
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(today)), std::optional(today));
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(yesterday)), std::optional(yesterday));
        m_world->keys.press();
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(today))->hourlyCounts()[0], 1);
    }

    void newDayWithTheKeyOfTheStoredRecordCountsOnIntoIt()
    {
        // 10:00 in Tokyo is 01:00 UTC; 07:00 the next morning is still the same UTC date.
        useZone(tokyo);
        m_world->clock.set(at("2024-05-01T10:00:00", tokyo));
        const auto monitor = makeMonitor();
        m_world->keys.press(6);
        const TypingRecord previous = monitor->currentRecord();

        m_world->clock.set(at("2024-05-02T07:00:00", tokyo));
        // The local day has changed, but a fresh record would get the key of the stored one and
        // wipe out its six key-downs. The record is therefore kept, and the next press makes 7,
        // split over hours 10 and 7.
        monitor->checkDateChange(at("2024-05-01T23:00:00", tokyo));
        QCOMPARE(monitor->currentRecord(), previous);
        m_world->keys.press();
        const auto stored = storedRecord(KeyboardMonitor::storageKey(previous));
        QCOMPARE(stored->id(), previous.id());
        QCOMPARE(stored->dailyCount(), 7);
        QCOMPARE(stored->hourlyCounts()[10], 6);
        QCOMPARE(stored->hourlyCounts()[7], 1);
    }

    void repeatedResumeKeepsWhatWasCounted()
    {
        m_world->clock.set(at("2024-05-01T22:00:00", tokyo));
        useZone(tokyo);
        const auto monitor = makeMonitor();
        const QDateTime suspended = at("2024-05-01T23:40:00", tokyo);

        m_world->clock.set(at("2024-05-02T10:15:00", tokyo));
        // The new day starts here, on the first report; the three key-downs that follow belong to
        // its record.
        monitor->checkDateChange(suspended); // wake
        m_world->keys.press(3);
        const TypingRecord afterWake = monitor->currentRecord();
        m_world->clock.advance(60);
        // The same suspend moment still lies on the day before now, yet today's record already
        // exists. Starting again would drop the three key-downs, and the store would end at 1
        // instead of 4.
        monitor->checkDateChange(suspended); // unlock, no suspend in between
        QCOMPARE(monitor->currentRecord(), afterWake);
        m_world->keys.press();
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(afterWake))->dailyCount(), 4);
    }

    void startNewDayMakesAFreshRecord()
    {
        const auto monitor = makeMonitor();
        m_world->keys.press();
        const TypingRecord first = monitor->currentRecord();
        // A whole day on, the UTC date changes as well, so the new record gets a key of its own.
        m_world->clock.advance(24 * 3600);
        monitor->startNewDay();
        QVERIFY(monitor->currentRecord().id() != first.id());
        QCOMPARE(monitor->currentRecord().dailyCount(), 0);
        QCOMPARE(storedRecord(KeyboardMonitor::storageKey(monitor->currentRecord())),
            std::optional(monitor->currentRecord()));
    }

    void twoMonitorsCountEachKeyDownOnce()
    {
        const auto label = makeMonitor();
        m_world->keys.press(2);
        const auto menu = makeMonitor();
        QCOMPARE(menu->currentRecord(), label->currentRecord());
        // Each press must add one although two monitors are alive: 2 before the second was made
        // and 3 now give 5, not 8.
        m_world->keys.press(3);
        const QString key = KeyboardMonitor::storageKey(label->currentRecord());
        QCOMPARE(storedRecord(key)->dailyCount(), 5);
        QCOMPARE(label->currentRecord().dailyCount(), 5);
        QCOMPARE(menu->currentRecord().dailyCount(), 5);
    }

    void twoMonitorsSettleOnOneRecord()
    {
        // Handles over one session: one record from the start.
        const auto label = makeMonitor();
        const auto menu = makeMonitor();
        // Compares addresses: both monitors must refer to the very same session object, not to
        // equal ones.
        QCOMPARE(&menu->session(), &label->session());
        QCOMPARE(menu->currentRecord(), label->currentRecord());
        QSignalSpy writes(&m_world->store.store(), &UserDefaults::valueChanged);
        m_world->keys.press(3);
        // One write per key-down, however many monitors are alive.
        QCOMPARE(writes.size(), 3);
        QCOMPARE(menu->currentRecord(), label->currentRecord());
        const auto stored = storedRecord(KeyboardMonitor::storageKey(label->currentRecord()));
        QCOMPARE(stored, std::optional(label->currentRecord()));
        QCOMPARE(stored->dailyCount(), 3);
    }

    void twoMonitorsLoseNothingWhenOneFallsBehind()
    {
        // A view stopping its monitor stops counting for every view: no view
        // counts what another did not.
        const auto label = makeMonitor();
        const auto menu = makeMonitor();
        const QString key = KeyboardMonitor::storageKey(label->currentRecord());
        m_world->keys.press(2);
        menu->stopMonitoring();
        QVERIFY(!label->isMonitoring());
        // Stopping either monitor stops the shared session, so these four reach neither. The two
        // before and the one after give 3.
        m_world->keys.press(4);
        menu->startMonitoring();
        QVERIFY(label->isMonitoring());
        m_world->keys.press();
        QCOMPARE(storedRecord(key)->dailyCount(), 3);
        QCOMPARE(menu->currentRecord().dailyCount(), 3);
        QCOMPARE(label->currentRecord().dailyCount(), 3);
        QCOMPARE(storedRecord(key)->hourlyCounts()[14], 3);
    }

    void aMonitorMadeAfterTheDayTurnedCountsIntoTheHeldRecord()
    {
        m_world->clock.set(at("2024-05-01T23:50:00", newYork));
        const auto label = makeMonitor();
        m_world->keys.press(2);
        const TypingRecord held = label->currentRecord();
        // No sleep or lock: counting goes on into the record held since the evening.
        m_world->clock.set(at("2024-05-02T00:10:00", newYork));
        const auto menu = makeMonitor();
        QCOMPARE(menu->currentRecord(), held);
        // The held record now spans midnight: two key-downs in hour 23 and these three in hour 0.
        m_world->keys.press(3);
        QCOMPARE(menu->currentRecord().id(), held.id());
        QCOMPARE(label->currentRecord(), menu->currentRecord());
        const auto stored = storedRecord(KeyboardMonitor::storageKey(held));
        QCOMPARE(stored->dailyCount(), 5);
        QCOMPARE(stored->hourlyCounts()[0], 3);
        QCOMPARE(stored->hourlyCounts()[23], 2);
    }

    void twoMonitorsShareTheNewDaysRecord()
    {
        m_world->clock.set(at("2024-05-01T23:50:00", newYork));
        const auto label = makeMonitor();
        const auto menu = makeMonitor();
        m_world->clock.set(at("2024-05-02T07:00:00", newYork));
        label->checkDateChange(at("2024-05-01T23:50:00", newYork));
        // The second monitor reports the same suspend. The first call has already dealt with it,
        // so this one must leave the shared record alone.
        menu->checkDateChange(at("2024-05-01T23:50:00", newYork));
        QCOMPARE(menu->currentRecord(), label->currentRecord());
        m_world->keys.press(2);
        QCOMPARE(
            storedRecord(KeyboardMonitor::storageKey(label->currentRecord()))->dailyCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestKeyboardMonitor)
#include "test_keyboard_monitor.moc"
