// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeClock.h"
#include "support/FixedHostName.h"
#include "typing/TypingRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks how a TypingRecord is made, keyed by day, written as JSON and as document fields, read
// back from both and counted up. Most tests start from the one fixed record of sample(); the
// tables of bad input take its encoded form, change one member and look at whether decoding
// succeeds, so they depend on the encoders as well. The JSON form keeps the id and the moment to
// the millisecond. The document form keeps the UTC day only, so a record read from it has an id
// built anew and midnight as its date. Counting changes a record in place and is checked at its
// limits.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

TypingRecord sample()
{
    // The hours add up to the daily count (1 + 0 + 2 + 4 = 7). Only four are given, so encoding
    // must not depend on 24 of them. The quarter second is exact in binary, which lets the JSON
    // test compare the date as a double.
    return TypingRecord(u"6F1C1B2A-0000-4000-8000-00000000ABCD"_s, u"Studio"_s,
        utc("2024-05-01T09:15:30.250Z"), 7, { 1, 0, 2, 4 },
        DeviceInfo { u"Studio"_s, u"Studio"_s, u"Debian GNU/Linux 12 (bookworm)"_s });
}

QJsonObject sampleJson()
{
    // Parses the encoder's own bytes, so the tables below alter real output and not an object
    // written by hand.
    return QJsonDocument::fromJson(*sample().toJson()).object();
}

FieldMap sampleDocument()
{
    // The encoder adds lastUpdated as a server timestamp marker. Without it the map holds just the
    // five fields that the table below removes or changes one at a time.
    FieldMap fields = sample().documentData();
    fields.remove(u"lastUpdated"_s);
    return fields;
}

} // namespace

class TestTypingRecord final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makeNew()
    {
        // Both fakes act while they are in scope, so they must be declared before makeNew() asks
        // for the time and the host name.
        const FakeClock clock(utc("2024-05-01T23:00:00.125Z"));
        const FixedHostName host(u"Ann's Laptop"_s);

        const TypingRecord record = TypingRecord::makeNew();
        static const QRegularExpression uuid(
            u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
        QVERIFY2(uuid.match(record.id()).hasMatch(), qPrintable(record.id()));
        QCOMPARE(record.deviceId(), u"Ann's Laptop"_s);
        QCOMPARE(record.date(), clock.now());
        QCOMPARE(record.dailyCount(), 0);
        // A new record has its 24 hours from the start, while a decoded one keeps whatever length
        // it was stored with.
        QCOMPARE(record.hourlyCounts(), QList<qint64>(24, 0));
        QCOMPARE(record.deviceInfo(),
            (DeviceInfo { u"Ann's Laptop"_s, u"Ann's Laptop"_s, QSysInfo::prettyProductName() }));
        // Clock and host name are still fixed here, so the id cannot be derived from them: two
        // records of the same moment and device must differ.
        QVERIFY(TypingRecord::makeNew().id() != record.id());
    }

    void unknownDevice()
    {
        // With no host name, id and name fall back to two different texts, whereas a known host
        // name is used for both.
        const FixedHostName host(std::nullopt);
        const DeviceInfo info = DeviceInfo::current();
        QCOMPARE(info,
            (DeviceInfo {
                u"unknown-device"_s, u"Unknown Device"_s, QSysInfo::prettyProductName() }));
        QCOMPARE(TypingRecord::makeNew().deviceId(), u"unknown-device"_s);
    }

    void dateKey_data()
    {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QString>("key");

        // Takes wall clock time in the named zone, so each row states a local time and the day it
        // falls on in UTC.
        const auto at = [](int y, int m, int d, int h, int min, const char* zone) {
            return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
        };
        // Tokyo is 9 hours ahead: 08:00 on 2 May is 23:00 UTC on 1 May, and an hour later the UTC
        // day changes.
        QTest::newRow("tokyo 08:00 is the previous UTC day")
            << at(2024, 5, 2, 8, 0, "Asia/Tokyo") << u"2024-05-01"_s;
        QTest::newRow("tokyo 09:00 is the same UTC day")
            << at(2024, 5, 2, 9, 0, "Asia/Tokyo") << u"2024-05-02"_s;
        // In winter New York is 5 hours behind: 23:30 on 31 January is 04:30 UTC on 1 February,
        // which also moves the month.
        QTest::newRow("new york 23:30 in winter is the next UTC day")
            << at(2024, 1, 31, 23, 30, "America/New_York") << u"2024-02-01"_s;
        // In summer the offset is 4 hours, so 19:59 is 23:59 UTC and 20:00 is already midnight of
        // the next day. A fixed winter offset would fail this row.
        QTest::newRow("new york 19:59 in summer is the same UTC day")
            << at(2024, 7, 4, 19, 59, "America/New_York") << u"2024-07-04"_s;
        QTest::newRow("new york 20:00 in summer is the next UTC day")
            << at(2024, 7, 4, 20, 0, "America/New_York") << u"2024-07-05"_s;
        QTest::newRow("utc new year") << at(2025, 1, 1, 0, 0, "UTC") << u"2025-01-01"_s;
        QTest::newRow("leap day") << at(2024, 2, 29, 23, 59, "UTC") << u"2024-02-29"_s;
    }

    void dateKey()
    {
        QFETCH(QDateTime, created);
        QFETCH(QString, key);

        // This program runs with TZ=Asia/Tokyo: the key must not follow it.
        const TypingRecord record(u"X"_s, u"D"_s, created, 0, {}, {});
        QCOMPARE(record.dateKey(), key);
        // The static form must give the same key as the member, since a key can be asked for a
        // moment without a record.
        QCOMPARE(TypingRecord::dateKey(created), key);
    }

    void jsonHasExactlyTheLocalMembers()
    {
        const QJsonObject object = sampleJson();
        QStringList keys = object.keys();
        keys.sort();
        // Comparing the whole list catches a member that was added as well as one that was lost.
        // The document's lastUpdated has no place here.
        QCOMPARE(keys,
            (QStringList { u"dailyCount"_s, u"date"_s, u"deviceId"_s, u"deviceInfo"_s,
                u"hourlyCounts"_s, u"id"_s }));
        QCOMPARE(object[u"id"_s].toString(), sample().id());
        QCOMPARE(object[u"deviceId"_s].toString(), u"Studio"_s);
        // 2024-05-01T09:15:30.25Z is 736247730.25 s after 2001-01-01T00:00:00Z.
        QCOMPARE(object[u"date"_s].toDouble(), 736247730.25);
        QCOMPARE(object[u"dailyCount"_s].toInteger(), 7);
        QCOMPARE(object[u"hourlyCounts"_s].toArray(), (QJsonArray { 1, 0, 2, 4 }));
        QCOMPARE(object[u"deviceInfo"_s].toObject(),
            (QJsonObject { { u"id"_s, u"Studio"_s }, { u"name"_s, u"Studio"_s },
                { u"osVersion"_s, u"Debian GNU/Linux 12 (bookworm)"_s } }));
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<TypingRecord>("record");
        QTest::newRow("sample") << sample();
        // The date lies before 2001 and becomes a negative number, -31622400.001 s, whose
        // millisecond must survive. The counts need all 63 bits: as doubles, both would round to
        // 2^63 and come back wrong.
        QTest::newRow("large counts and an old date") << TypingRecord(u"A"_s, u"Ü-device"_s,
            utc("1999-12-31T23:59:59.999Z"), std::numeric_limits<qint64>::max(),
            QList<qint64>(24, std::numeric_limits<qint64>::max() - 1),
            DeviceInfo { u"Ü-device"_s, u"名前"_s, QString() });
        // The negative counts also show that decoding checks the type of a count and not its sign.
        QTest::newRow("characters JSON escapes")
            << TypingRecord(u"q\"uote"_s, u"back\\slash/"_s, utc("2030-06-15T12:00:00.001Z"), -1,
                   { -5, 0 }, DeviceInfo { u"tab\tnew\nline"_s, u"\x01\x1f\x7f"_s, u"😀"_s });
        // Zero seconds and an empty list are valid values and must not be taken for missing ones.
        QTest::newRow("reference moment, no hours")
            << TypingRecord(u"B"_s, u"d"_s, utc("2001-01-01T00:00:00Z"), 0, {}, {});
    }

    void jsonRoundTrip()
    {
        QFETCH(TypingRecord, record);
        const auto json = record.toJson();
        QVERIFY(json);
        QCOMPARE(TypingRecord::fromJson(*json), std::optional(record));
    }

    void jsonDecodingIsStrict_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");

        // Each call starts from a fresh sample, so changes do not add up from row to row.
        const auto with = [](const QString& key, const QJsonValue& value) {
            QJsonObject object = sampleJson();
            if (value.isUndefined())
                object.remove(key);
            else
                object[key] = value;
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        // The helper replaces whole top-level members, so a change inside deviceInfo needs its own
        // edited copy of that object.
        QJsonObject noOs = sampleJson()[u"deviceInfo"_s].toObject();
        noOs.remove(u"osVersion"_s);
        QJsonObject numericName = sampleJson()[u"deviceInfo"_s].toObject();
        numericName[u"name"_s] = 3;

        for (const char* key :
            { "id", "deviceId", "date", "dailyCount", "hourlyCounts", "deviceInfo" })
            QTest::addRow("missing %s", key)
                << with(QString::fromLatin1(key), QJsonValue()) << false;
        QTest::newRow("date as a string") << with(u"date"_s, u"2024-05-01"_s) << false;
        QTest::newRow("id as a number") << with(u"id"_s, 12) << false;
        QTest::newRow("fractional daily count") << with(u"dailyCount"_s, 1.5) << false;
        QTest::newRow("daily count as a string") << with(u"dailyCount"_s, u"7"_s) << false;
        // One bad element rejects the whole record; it is neither dropped nor rounded.
        QTest::newRow("fractional hourly count")
            << with(u"hourlyCounts"_s, QJsonArray { 1, 2.5 }) << false;
        QTest::newRow("null hourly count")
            << with(u"hourlyCounts"_s, QJsonArray { 1, QJsonValue() }) << false;
        QTest::newRow("hourly counts as an object")
            << with(u"hourlyCounts"_s, QJsonObject {}) << false;
        QTest::newRow("deviceInfo without osVersion") << with(u"deviceInfo"_s, noOs) << false;
        QTest::newRow("deviceInfo name as a number") << with(u"deviceInfo"_s, numericName) << false;
        // A finite JSON number, but 1e303 ms is far beyond the range of a 64-bit millisecond
        // count, so the range has to be checked before converting.
        QTest::newRow("date beyond any calendar") << with(u"date"_s, 1e300) << false;
        QTest::newRow("not JSON") << QByteArray("typing") << false;
        // Well-formed JSON whose top level is not an object, so parsing succeeds and the decoder
        // itself has to refuse it.
        QTest::newRow("an array") << QByteArray("[1,2]") << false;
        QTest::newRow("unknown member ignored") << with(u"comment"_s, u"hello"_s) << true;
        // Strictness covers types, not length: fewer or more than 24 hours still decode.
        QTest::newRow("three hours") << with(u"hourlyCounts"_s, QJsonArray { 1, 2, 3 }) << true;
        QTest::newRow("thirty hours")
            << with(u"hourlyCounts"_s, QJsonArray::fromVariantList(QVariantList(30, 1))) << true;
        QTest::newRow("integral date") << with(u"date"_s, 736247730) << true;
    }

    void jsonDecodingIsStrict()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(TypingRecord::fromJson(json).has_value(), decodes);
    }

    void decodedHourlyCountsKeepTheirLength()
    {
        QJsonObject object = sampleJson();
        object[u"hourlyCounts"_s] = QJsonArray { 5, 6, 7 };
        const auto record = TypingRecord::fromJson(QJsonDocument(object).toJson());
        QVERIFY(record);
        // Decoding does not pad the list. That happens when a key is counted, as
        // countingPadsShortRecords() shows.
        QCOMPARE(record->hourlyCounts(), (QList<qint64> { 5, 6, 7 }));
    }

    void documentData()
    {
        const FieldMap fields = sample().documentData();
        // The id is not among the fields, which is why reading a document has to build one.
        QCOMPARE(fields.keys(),
            (QStringList { u"dailyCount"_s, u"date"_s, u"deviceId"_s, u"deviceInfo"_s,
                u"hourlyCounts"_s, u"lastUpdated"_s }));
        QCOMPARE(fields[u"deviceId"_s], FieldValue(u"Studio"_s));
        QCOMPARE(fields[u"date"_s], FieldValue(u"2024-05-01"_s));
        QCOMPARE(fields[u"dailyCount"_s], FieldValue(qint64(7)));
        QCOMPARE(fields[u"hourlyCounts"_s], FieldValue(FieldArray { 1, 0, 2, 4 }));
        QCOMPARE(fields[u"deviceInfo"_s],
            FieldValue(FieldMap { { u"id"_s, u"Studio"_s }, { u"name"_s, u"Studio"_s },
                { u"osVersion"_s, u"Debian GNU/Linux 12 (bookworm)"_s } }));
        // Only the type can be compared, because the time is filled in by the server.
        QCOMPARE(fields[u"lastUpdated"_s].type(), FieldValue::Type::ServerTimestamp);
    }

    void fromOwnDocument()
    {
        const TypingRecord record = sample();
        const auto read = TypingRecord::fromDocument(record.documentData());
        QVERIFY(read);
        // Device id and day key joined by an underscore replace the UUID, so reading the same
        // document again gives the same id.
        QCOMPARE(read->id(), u"Studio_2024-05-01"_s);
        QCOMPARE(read->deviceId(), record.deviceId());
        // The time 09:15:30.250 is lost in the document; the day starts at midnight UTC, which
        // keeps dateKey() the same.
        QCOMPARE(read->date(), utc("2024-05-01T00:00:00Z"));
        QCOMPARE(read->dateKey(), record.dateKey());
        QCOMPARE(read->dailyCount(), record.dailyCount());
        QCOMPARE(read->hourlyCounts(), record.hourlyCounts());
        QCOMPARE(read->deviceInfo(), record.deviceInfo());
    }

    void fromDocument_data()
    {
        QTest::addColumn<FieldMap>("fields");
        QTest::addColumn<bool>("converts");

        // An empty optional removes the field, so a missing field and one of the wrong type are
        // separate cases.
        const auto with = [](const QString& key, std::optional<FieldValue> value) {
            FieldMap fields = sampleDocument();
            if (value)
                fields[key] = *value;
            else
                fields.remove(key);
            return fields;
        };
        FieldMap info { { u"id"_s, u"Studio"_s }, { u"osVersion"_s, u"os"_s } };

        for (const char* key : { "deviceId", "date", "dailyCount", "hourlyCounts", "deviceInfo" })
            QTest::addRow("missing %s", key)
                << with(QString::fromLatin1(key), std::nullopt) << false;
        QTest::newRow("date is a word") << with(u"date"_s, u"yesterday"_s) << false;
        QTest::newRow("date with a time") << with(u"date"_s, u"2024-05-01T00:00:00Z"_s) << false;
        // Has the right shape but names no calendar day, so a check of the pattern alone would let
        // it through.
        QTest::newRow("impossible date") << with(u"date"_s, u"2024-02-30"_s) << false;
        // Even a timestamp at exact midnight UTC is refused: the day must be text.
        QTest::newRow("date as a timestamp")
            << with(u"date"_s, QDateTime(utc("2024-05-01T00:00:00Z"))) << false;
        QTest::newRow("fractional daily count") << with(u"dailyCount"_s, 2.5) << false;
        QTest::newRow("daily count as a string") << with(u"dailyCount"_s, u"7"_s) << false;
        // 1e19 is a whole number but exceeds the largest qint64, about 9.22e18, so being whole is
        // not enough.
        QTest::newRow("daily count too large") << with(u"dailyCount"_s, 1e19) << false;
        QTest::newRow("hourly count fractional")
            << with(u"hourlyCounts"_s, FieldArray { 1, 0.5 }) << false;
        QTest::newRow("deviceInfo without name") << with(u"deviceInfo"_s, info) << false;
        QTest::newRow("deviceInfo as a string") << with(u"deviceInfo"_s, u"Studio"_s) << false;
        QTest::newRow("deviceId as a number") << with(u"deviceId"_s, 5) << false;
        // A double without a fraction counts as an integer, unlike 2.5 above.
        QTest::newRow("whole double daily count") << with(u"dailyCount"_s, 12.0) << true;
        QTest::newRow("three hours") << with(u"hourlyCounts"_s, FieldArray { 1, 2, 3 }) << true;
        QTest::newRow("no hours") << with(u"hourlyCounts"_s, FieldArray {}) << true;
        QTest::newRow("extra field") << with(u"note"_s, u"x"_s) << true;
    }

    void fromDocument()
    {
        QFETCH(FieldMap, fields);
        QFETCH(bool, converts);
        const auto record = TypingRecord::fromDocument(fields);
        QCOMPARE(record.has_value(), converts);
        // In the rows that convert, the hours keep the length they had in the document: 0, 3 or 4.
        if (record)
            QCOMPARE(record->hourlyCounts().size(), fields[u"hourlyCounts"_s].toArray()->size());
    }

    void countingSaturates()
    {
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        QList<qint64> hours(24, 0);
        hours[3] = max;
        TypingRecord record(u"A"_s, u"d"_s, utc("2024-05-01T00:00:00Z"), max, hours, {});
        // Hour 3 and the daily count are both at the maximum and stay there. The next key, in hour
        // 4, still raises its own hour from 0 to 1, so the two limits work independently.
        record.countKeystroke(3);
        record.countKeystroke(4);
        QCOMPARE(record.dailyCount(), max);
        QCOMPARE(record.hourlyCounts()[3], max);
        QCOMPARE(record.hourlyCounts()[4], 1);
    }

    void countingPadsShortRecords()
    {
        TypingRecord record(u"A"_s, u"d"_s, utc("2024-05-01T00:00:00Z"), 3, { 1, 2 }, {});
        // Hour 20 lies beyond the two stored hours. The list is first filled with zeros to 24,
        // then slot 20 becomes 1 and the daily count goes from 3 to 4, with the old hours
        // untouched.
        record.countKeystroke(20);
        QCOMPARE(record.hourlyCounts().size(), 24);
        QCOMPARE(record.hourlyCounts()[1], 2);
        QCOMPARE(record.hourlyCounts()[20], 1);
        QCOMPARE(record.dailyCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TestTypingRecord)
#include "test_typing_record.moc"
