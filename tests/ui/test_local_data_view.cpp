// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTexts.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/TemporaryStore.h"
#include "typing/TypingRecord.h"
#include "ui/LocalDataView.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Fills a temporary store with typing records and checks what LocalDataView makes of them: the row
// texts, their order, and when they are read. at() parses the ISO time from which stored() builds
// a record and its key. The tests write to the store before show(), because the view reads its
// records on appearing, not on construction. The launch at login row differs in that it follows
// the store while the view is open.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A record as the local store keeps it: JSON data under its record key.
QPair<QString, QVariant> stored(const QString& deviceId, const char* created, qint64 count)
{
    // The time is turned into UTC before the record is built, so the day in the key does not
    // depend on the zone the test runs in.
    const TypingRecord record(u"ID-"_s + deviceId, deviceId, at(created).toUTC(), count,
        QList<qint64>(TypingRecord::hoursPerDay, 0), DeviceInfo { deviceId, deviceId, u"12"_s });
    // The key holds device and day, so two records of one device on one day would overwrite each
    // other in the store, while two devices sharing a day keep a record each.
    return { u"typing_record_"_s + deviceId + u'_' + record.dateKey(), *record.toJson() };
}

using Entries = QList<QPair<QString, QVariant>>;

} // namespace

class TestLocalDataView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The test runs in Asia/Tokyo, nine hours ahead of UTC.
    void listsStoredRecordsNewestFirst_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QStringList>("texts");
        // Expected last wherever at least one record is listed and launchAtLogin is not stored: a
        // missing value reads as off.
        const QString off = u"Launch at Login | Off"_s;

        // With no records the message stands alone, without the separator and the status row.
        QTest::newRow("empty store") << Entries {} << QStringList { u"No typing records"_s };
        // Three kinds of entry to pass over: text instead of bytes, JSON without a record's
        // fields, and a key outside the typing_record_ prefix. They must not hide the good record
        // beside them.
        QTest::newRow("a typing_ key holding a text or other data") << Entries {
            { u"typing_record_note"_s, u"not data"_s },
            { u"typing_record_junk"_s, QByteArray("{\"id\":1}") },
            { u"typing_other"_s, QByteArray("[]") }, stored(u"Studio"_s, "2024-05-01T12:00:00Z", 7)
        } << QStringList { u"May 1 (Wed) | 7"_s, u"---"_s, off };
        QTest::newRow("nothing decodable") << Entries { { u"typing_record_x"_s, QByteArray("{") } }
                                           << QStringList { u"No typing records"_s };
        // The order needs the whole date, not the shown text: by month and day alone, December 31
        // would come before January 5 of the next year.
        QTest::newRow("three dates") << Entries { stored(u"Studio"_s, "2024-05-01T12:00:00Z", 1),
            stored(u"Studio"_s, "2025-01-05T12:00:00Z", 2),
            stored(u"Studio"_s, "2024-12-31T12:00:00Z", 3) }
                                     << QStringList { u"Jan 5 (Sun) | 2"_s, u"Dec 31 (Tue) | 3"_s,
                                            u"May 1 (Wed) | 1"_s, u"---"_s, off };
        // 08:00 on May 2 at +09:00 is 23:00 UTC on May 1, so the row says May 1; a local date
        // would say May 2.
        QTest::newRow("08:00 in Tokyo is the UTC day before")
            << Entries { stored(u"Studio"_s, "2024-05-02T08:00:00+09:00", 5) }
            << QStringList { u"May 1 (Wed) | 5"_s, u"---"_s, off };
        QTest::newRow("no grouping separator")
            << Entries { stored(u"Studio"_s, "2024-05-01T12:00:00Z", 12345) }
            << QStringList { u"May 1 (Wed) | 12345"_s, u"---"_s, off };
        // Counts of different devices are not added up: May 1 gives two rows, 20 and 10, with the
        // later time (13:00) first.
        QTest::newRow("two device ids, one day shared")
            << Entries { stored(u"Old Name"_s, "2024-05-01T12:00:00Z", 10),
                   stored(u"New Name"_s, "2024-05-03T12:00:00Z", 30),
                   stored(u"New Name"_s, "2024-05-01T13:00:00Z", 20) }
            << QStringList { u"May 3 (Fri) | 30"_s, u"May 1 (Wed) | 20"_s, u"May 1 (Wed) | 10"_s,
                   u"---"_s, off };
        QTest::newRow("launch at login stored on") << Entries {
            stored(u"Studio"_s, "2024-05-01T12:00:00Z", 7), { u"launchAtLogin"_s, true }
        } << QStringList { u"May 1 (Wed) | 7"_s, u"---"_s, u"Launch at Login | On"_s };
    }

    void listsStoredRecordsNewestFirst()
    {
        // QFETCH is a macro and would split a type at its comma, hence the alias Entries.
        QFETCH(Entries, entries);
        QFETCH(QStringList, texts);
        TemporaryStore store;
        // Keys within a row must be distinct, since the size check at the end expects one stored
        // key per entry.
        for (const auto& [key, value] : entries)
            store.store().setValue(key, value);

        LocalDataView view;
        QVERIFY(view.typingRecords().isEmpty());
        view.show();
        QCOMPARE(viewTexts(&view), texts);
        // Reading changed nothing in storage.
        QCOMPARE(store.store().dictionaryRepresentation().size(), entries.size());
    }

    // Records of one device share its texts in memory; a record whose device
    // info changed (an OS upgrade, a new name) keeps its own.
    void holdsEveryRecordWholeNewestFirst()
    {
        // The count also goes into the id and the hours, so a field mixed up between two records
        // makes the comparison fail. The os text decides the device info: two records share "13"
        // and two share "12".
        const auto record = [](const char* created, qint64 count, const QString& os) {
            return TypingRecord(u"ID-"_s + QString::number(count), u"Studio"_s, at(created).toUTC(),
                count, QList<qint64>(TypingRecord::hoursPerDay, count),
                DeviceInfo { u"Studio"_s, u"Studio "_s + os, os });
        };
        const QList<TypingRecord> newestFirst { record("2024-05-04T12:00:00Z", 4, u"13"_s),
            record("2024-05-03T12:00:00Z", 3, u"13"_s), record("2024-05-02T12:00:00Z", 2, u"12"_s),
            record("2024-05-01T12:00:00Z", 1, u"12"_s) };
        TemporaryStore store;
        for (const TypingRecord& each : newestFirst)
            store.store().setData(u"typing_record_Studio_"_s + each.dateKey(), *each.toJson());

        LocalDataView view;
        view.show();
        QCOMPARE(view.typingRecords(), newestFirst);
    }

    void reloadsOnEachAppearanceOnly()
    {
        TemporaryStore store;
        const auto first = stored(u"Studio"_s, "2024-05-01T12:00:00Z", 1);
        store.store().setValue(first.first, first.second);
        LocalDataView view;
        view.show();
        QCOMPARE(view.typingRecords().size(), 1);

        // Stored while the view is visible: the list keeps its one record until the view is hidden
        // and shown again.
        const auto second = stored(u"Studio"_s, "2024-05-02T12:00:00Z", 2);
        store.store().setValue(second.first, second.second);
        QCOMPARE(view.typingRecords().size(), 1);
        view.hide();
        view.show();
        QCOMPARE(viewTexts(&view).first(), u"May 2 (Thu) | 2"_s);
    }

    void statusRowFollowsThePreferenceLive()
    {
        TemporaryStore store;
        const auto record = stored(u"Studio"_s, "2024-05-01T12:00:00Z", 1);
        store.store().setValue(record.first, record.second);
        LocalDataView view;
        view.show();
        QCOMPARE(view.statusValue()->text(), u"Off"_s);
        // The label is compared straight after the store call, with no event loop in between, so
        // the update has to happen within that call. Removing the key must bring back "Off".
        store.store().setBool(u"launchAtLogin"_s, true);
        QCOMPARE(view.statusValue()->text(), u"On"_s);
        store.store().removeObject(u"launchAtLogin"_s);
        QCOMPARE(view.statusValue()->text(), u"Off"_s);
    }

    void formatsDateKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("May 1") << u"2024-05-01"_s << u"May 1 (Wed)"_s;
        QTest::newRow("Jan 5") << u"2025-01-05"_s << u"Jan 5 (Sun)"_s;
        QTest::newRow("leap day") << u"2024-02-29"_s << u"Feb 29 (Thu)"_s;
        // Text that is not exactly one real date comes back unchanged. 2023 is no leap year, so
        // its February 29 counts as such text, and so does a valid date with a letter after it.
        QTest::newRow("not a date") << u"someday"_s << u"someday"_s;
        QTest::newRow("no such day") << u"2023-02-29"_s << u"2023-02-29"_s;
        QTest::newRow("trailing text") << u"2024-05-01x"_s << u"2024-05-01x"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void formatsDateKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(LocalDataView::formatRecordDate(key), shown);
    }
};

QTEST_MAIN(TestLocalDataView)
#include "test_local_data_view.moc"
