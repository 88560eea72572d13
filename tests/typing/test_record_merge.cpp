// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/KeyboardMonitor.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks two static functions of KeyboardMonitor on plain records, without a running monitor.
// mergeRecords joins a local record with its cloud copy by taking the larger of each pair of
// counts, and documentPath derives the cloud path from a user id and a record, or nothing when the
// id cannot form a path. The rows of each _data function feed the test of the same name, with
// records built by hours and record.
QList<qint64> hours(std::initializer_list<std::pair<int, qint64>> entries, int size = 24)
{
    QList<qint64> counts(size, 0);
    for (const auto& [hour, count] : entries)
        counts[hour] = count;
    return counts;
}

// The date is fixed at 2024-05-01 in UTC, which is where the suffix of the expected document paths
// comes from. The default id marks a local record.
TypingRecord record(
    const QString& deviceId, qint64 daily, QList<qint64> hourly, const QString& id = u"L"_s)
{
    return TypingRecord(id, deviceId, QDateTime(QDate(2024, 5, 1), QTime(13, 30), Qt::UTC), daily,
        std::move(hourly), DeviceInfo { deviceId, deviceId, u"Debian 12"_s });
}

} // namespace

class TestRecordMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergeTakesTheLargerCounts_data()
    {
        QTest::addColumn<qint64>("localDaily");
        QTest::addColumn<QList<qint64>>("localHours");
        QTest::addColumn<qint64>("cloudDaily");
        QTest::addColumn<QList<qint64>>("cloudHours");
        QTest::addColumn<qint64>("daily");
        QTest::addColumn<QList<qint64>>("hourly");

        // Hours 9, 10 and 11 become max(7, 2) = 7, max(3, 0) = 3 and max(0, 10) = 10. Daily is
        // max(10, 12) = 12, although the merged hours add up to 20.
        QTest::newRow("each entry on its own")
            << qint64(10) << hours({ { 9, 7 }, { 10, 3 } }) << qint64(12)
            << hours({ { 9, 2 }, { 11, 10 } }) << qint64(12)
            << hours({ { 9, 7 }, { 10, 3 }, { 11, 10 } });
        QTest::newRow("local ahead everywhere")
            << qint64(5) << hours({ { 0, 5 } }) << qint64(1) << hours({ { 0, 1 } }) << qint64(5)
            << hours({ { 0, 5 } });
        // The merged hours add up to 5, but daily stays max(3, 2) = 3: it is compared like any
        // hour and not recomputed from them.
        QTest::newRow("daily is not the sum")
            << qint64(3) << hours({ { 1, 3 } }) << qint64(2) << hours({ { 2, 2 } }) << qint64(3)
            << hours({ { 1, 3 }, { 2, 2 } });
        // The cloud list ends after hour 2, so hour 20 has no partner and keeps the local 4.
        QTest::newRow("short cloud hours count as zero")
            << qint64(4) << hours({ { 20, 4 } }) << qint64(9) << hours({ { 1, 9 } }, 3) << qint64(9)
            << hours({ { 1, 9 }, { 20, 4 } });
        QTest::newRow("empty cloud hours") << qint64(4) << hours({ { 20, 4 } }) << qint64(0)
                                           << QList<qint64>() << qint64(4) << hours({ { 20, 4 } });
        // The cloud list has 26 entries. Index 24 is cut off, leaving a list of 24, while the
        // cloud's daily 50 is still taken whole.
        QTest::newRow("hours past 24 are dropped")
            << qint64(1) << hours({ { 23, 1 } }) << qint64(50)
            << hours({ { 23, 2 }, { 24, 50 } }, 26) << qint64(50) << hours({ { 23, 2 } });
    }

    void mergeTakesTheLargerCounts()
    {
        QFETCH(qint64, localDaily);
        QFETCH(QList<qint64>, localHours);
        QFETCH(qint64, cloudDaily);
        QFETCH(QList<qint64>, cloudHours);
        QFETCH(qint64, daily);
        QFETCH(QList<qint64>, hourly);

        const TypingRecord local = record(u"Studio"_s, localDaily, localHours);
        // The cloud copy gets another id, so the id check below shows that the merged record keeps
        // the local one.
        TypingRecord cloud = record(u"Studio"_s, cloudDaily, cloudHours, u"Studio_2024-05-01"_s);
        const TypingRecord merged = KeyboardMonitor::mergeRecords(local, cloud);
        QCOMPARE(merged.dailyCount(), daily);
        QCOMPARE(merged.hourlyCounts(), hourly);
        QCOMPARE(merged.id(), local.id());
        QCOMPARE(merged.date(), local.date());
        QCOMPARE(merged.deviceInfo(), local.deviceInfo());
    }

    void mergeWithoutCloudCopyIsTheLocalRecord()
    {
        const TypingRecord local = record(u"Studio"_s, 3, hours({ { 2, 3 } }));
        // With no cloud copy, every field must come back unchanged, not only the counts.
        QCOMPARE(KeyboardMonitor::mergeRecords(local, std::nullopt), local);
    }

    void documentPathKeepsOneDocumentPerRecord_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<std::optional<QString>>("path");
        // Wraps the text in an optional, so that it matches the column type next to the empty
        // optionals of the refused ids.
        const auto path = [](const char* text) { return std::optional(QString::fromUtf8(text)); };
        QTest::newRow("plain name")
            << u"u1"_s << u"Studio"_s << path("users/u1/typing_records/Studio_2024-05-01");
        QTest::newRow("spaces and dots")
            << u"u1"_s << u"Jo's Mac.local"_s
            << path("users/u1/typing_records/Jo's Mac.local_2024-05-01");
        QTest::newRow("percent kept")
            << u"u1"_s << u"100%"_s << path("users/u1/typing_records/100%_2024-05-01");
        // A raw slash would split the name into two path segments and point at another place, so
        // it becomes %2F.
        QTest::newRow("slash escaped") << u"u1"_s << u"Kitchen/Mac"_s
                                       << path("users/u1/typing_records/Kitchen%2FMac_2024-05-01");
        QTest::newRow("only slashes")
            << u"u1"_s << u"//"_s << path("users/u1/typing_records/%2F%2F_2024-05-01");
        // A name of dots needs no escaping, since the date suffix keeps the segment from being
        // just "." or "..".
        QTest::newRow("dot") << u"u1"_s << u"."_s << path("users/u1/typing_records/._2024-05-01");
        QTest::newRow("dot dot") << u"u1"_s << u".."_s
                                 << path("users/u1/typing_records/.._2024-05-01");
        // A user id is refused where a device name would be escaped: it forms a whole segment by
        // itself, so a slash, ".." or an empty id gives no path at all.
        QTest::newRow("uid with a slash")
            << u"u1/typing_records"_s << u"Studio"_s << std::optional<QString>();
        QTest::newRow("uid dot dot") << u".."_s << u"Studio"_s << std::optional<QString>();
        QTest::newRow("empty uid") << QString() << u"Studio"_s << std::optional<QString>();
    }

    void documentPathKeepsOneDocumentPerRecord()
    {
        QFETCH(QString, uid);
        QFETCH(QString, deviceId);
        QFETCH(std::optional<QString>, path);
        const TypingRecord subject = record(deviceId, 1, hours({ { 13, 1 } }));
        QCOMPARE(KeyboardMonitor::documentPath(uid, subject), path);
        // Escaping concerns the path only; the document's deviceId field keeps the name as it is,
        // slashes included.
        QCOMPARE(*subject.documentData().value(u"deviceId"_s).toString(), deviceId);
    }
};

QTEST_GUILESS_MAIN(TestRecordMerge)
#include "test_record_merge.moc"
