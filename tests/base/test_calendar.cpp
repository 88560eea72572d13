// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Calendar.h"
#include "base/Clock.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks that a Calendar turns UTC moments into the hours, dates and day starts of its time zone,
// including where clocks change and where the local date differs from the UTC one. Each _data()
// function feeds the test of the same name: QtTest runs that test once per row, and QFETCH pulls
// the row's columns by name. The rows build their inputs from text through the two helpers, utc()
// and zone(). The last test leaves calendars aside and checks that a FakeClock stands in for
// Clock::current() while it lives.
QDateTime utc(const char* iso)
{
    // ISODateWithMs reads strings with or without a fraction of a second. Text that does not parse
    // gives an invalid QDateTime, not an error.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

QTimeZone zone(const QString& name)
{
    // QTimeZone takes the IANA name as bytes; these names are ASCII, so Latin-1 loses nothing.
    return QTimeZone(name.toLatin1());
}

} // namespace

class TestCalendar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hourAndDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDate>("day");

        // Tokyo is nine hours ahead: 23:00 UTC on 1 May is 08:00 on 2 May.
        QTest::newRow("tokyo, early morning is the UTC evening before")
            << u"Asia/Tokyo"_s << utc("2024-05-01T23:00:00Z") << 8 << QDate(2024, 5, 2);
        QTest::newRow("tokyo, last minute of the day")
            << u"Asia/Tokyo"_s << utc("2024-05-02T14:59:59Z") << 23 << QDate(2024, 5, 2);
        // At five hours behind UTC, 04:30 is 23:30 of the day before; the summer row uses the same
        // UTC time at four hours behind and gets 00:30 of the same date.
        QTest::newRow("new york, winter")
            << u"America/New_York"_s << utc("2024-01-15T04:30:00Z") << 23 << QDate(2024, 1, 14);
        QTest::newRow("new york, summer time")
            << u"America/New_York"_s << utc("2024-07-15T04:30:00Z") << 0 << QDate(2024, 7, 15);
        // At 07:00 UTC the local clock goes from 02:00 straight to 03:00, so the offset in force
        // from that instant must be used.
        QTest::newRow("new york, hour after the spring jump")
            << u"America/New_York"_s << utc("2024-03-10T07:00:00Z") << 3 << QDate(2024, 3, 10);
        QTest::newRow("utc") << u"UTC"_s << utc("2024-05-01T00:00:00Z") << 0 << QDate(2024, 5, 1);
    }

    void hourAndDay()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, moment);
        QFETCH(int, hour);
        QFETCH(QDate, day);

        // QFETCH has declared a local variable named zone that hides the helper function, so the
        // leading :: is needed.
        const Calendar calendar(::zone(zone));
        QCOMPARE(calendar.hour(moment), hour);
        QCOMPARE(calendar.day(moment), day);
    }

    // One calendar asked moment after moment, as the key-downs of a day ask it.
    void hourFollowsTheClockAcrossEveryBoundary_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QStringList>("moments");
        QTest::addColumn<QList<int>>("hours");

        // The third moment goes back to 13:30 local, so an answer kept from the second one would
        // be wrong.
        QTest::newRow("an hour turns")
            << u"Asia/Tokyo"_s
            << QStringList { u"2024-05-01T04:59:59.999Z"_s, u"2024-05-01T05:00:00.000Z"_s,
                   u"2024-05-01T04:30:00Z"_s }
            << QList<int> { 13, 14, 13 };
        // With an offset of 5:30 the local hour turns at half past the UTC hour: 08:30 UTC is
        // 14:00.
        QTest::newRow("half-hour offset")
            << u"Asia/Kolkata"_s
            << QStringList { u"2024-05-01T08:29:59Z"_s, u"2024-05-01T08:30:00Z"_s }
            << QList<int> { 13, 14 };
        // The hour from 01:00 to 02:00 happens twice, first in summer time and then, from 06:00
        // UTC, in standard time; 2 comes only at 07:00 UTC.
        QTest::newRow("the autumn hour twice")
            << u"America/New_York"_s
            << QStringList { u"2024-11-03T05:59:59Z"_s, u"2024-11-03T06:00:00Z"_s,
                   u"2024-11-03T07:00:00Z"_s }
            << QList<int> { 1, 1, 2 };
        QTest::newRow("the spring jump")
            << u"America/New_York"_s
            << QStringList { u"2024-03-10T06:59:59.999Z"_s, u"2024-03-10T07:00:00Z"_s }
            << QList<int> { 1, 3 };
    }

    void hourFollowsTheClockAcrossEveryBoundary()
    {
        QFETCH(QString, zone);
        QFETCH(QStringList, moments);
        QFETCH(QList<int>, hours);

        const Calendar calendar(::zone(zone));
        // The two lists are matched by index, so a row must give as many hours as moments.
        for (qsizetype i = 0; i < moments.size(); ++i)
            QCOMPARE(calendar.hour(utc(moments[i].toLatin1().constData())), hours[i]);
    }

    void sameDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<bool>("same");

        // Same UTC date, different local days and the other way round.
        QTest::newRow("tokyo, across local midnight")
            << u"Asia/Tokyo"_s << utc("2024-05-01T14:50:00Z") << utc("2024-05-01T15:05:00Z")
            << false;
        // The moments are 08:50 and 09:10 on 2 May in Tokyo, one local day although the UTC date
        // changes between them.
        QTest::newRow("tokyo, across UTC midnight")
            << u"Asia/Tokyo"_s << utc("2024-05-01T23:50:00Z") << utc("2024-05-02T00:10:00Z")
            << true;
        QTest::newRow("new york, evening and UTC next day")
            << u"America/New_York"_s << utc("2024-05-01T22:00:00Z") << utc("2024-05-02T03:30:00Z")
            << true;
        QTest::newRow("utc, across midnight")
            << u"UTC"_s << utc("2024-05-01T23:59:59Z") << utc("2024-05-02T00:00:00Z") << false;
    }

    void sameDay()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);

        QCOMPARE(Calendar(::zone(zone)).isSameDay(a, b), same);
    }

    void addingDaysKeepsTheWallClockAcrossTimeChanges()
    {
        const Calendar calendar(zone(u"America/New_York"_s));
        const QDateTime before = utc("2024-03-09T15:00:00Z"); // 10:00 EST
        // 10:00 in standard time is 15:00 UTC, while 10:00 the next day in summer time is 14:00
        // UTC, so this "day" lasts 23 hours. Adding 24 hours would land on 11:00.
        const QDateTime after = calendar.addingDays(before, 1);
        QCOMPARE(calendar.local(after).time(), QTime(10, 0));
        QCOMPARE(after.secsTo(before), qint64(-23 * 3600));
        QCOMPARE(calendar.day(calendar.addingDays(before, -29)), QDate(2024, 2, 9));
        QCOMPARE(calendar.startOfDay(before), utc("2024-03-09T05:00:00Z"));
    }

    void defaultCalendarUsesTheSystemZone()
    {
        // This program runs with TZ=America/New_York.
        const Calendar system;
        const Calendar newYork(zone(u"America/New_York"_s));
        // One winter and one summer moment: a fixed winter offset would put the second at 22:59
        // instead of 23:59.
        for (const char* moment : { "2024-01-15T04:30:00Z", "2024-07-15T03:59:00Z" }) {
            QCOMPARE(system.hour(utc(moment)), newYork.hour(utc(moment)));
            QCOMPARE(system.day(utc(moment)), newYork.day(utc(moment)));
        }
    }

    void clockCanBeReplacedAndRestored()
    {
        const QDateTime before = Clock::current().now();
        {
            const FakeClock fake(utc("2001-01-01T00:00:00Z"));
            QCOMPARE(Clock::current().now(), utc("2001-01-01T00:00:00Z"));
        }
        // The fake's 2001 time would fail this, so it shows that the end of the scope brought the
        // earlier clock back.
        QVERIFY(Clock::current().now() >= before);
        QCOMPARE(Clock::current().now().timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "test_calendar.moc"
