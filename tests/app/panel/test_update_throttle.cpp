// SPDX-License-Identifier: GPL-3.0-or-later
// When the panel hears of a changed count: at once after a quiet spell, then
// at most once per interval and never more than an interval behind, the last
// count always. Time moves only when the test moves it.
#include "app/panel/UpdateThrottle.h"
#include "support/FakeClock.h"

#include <QtTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// One step: the clock moves by ms, then a key-down asks for an update
// (request) or the throttle's timer fires (check).
struct Step {
    int ms;
    enum { request, check } what;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestUpdateThrottle final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updatesFollowTypingAtMostTwiceASecond_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // The moments (ms since the start) at which the update ran.
        QTest::addColumn<QList<int>>("runs");
        const auto r = [](int ms) { return Step { ms, Step::request }; };
        const auto c = [](int ms) { return Step { ms, Step::check }; };
        QTest::newRow("a first key-down is shown at once") << QList { r(0) } << QList { 0 };
        QTest::newRow("key-downs 150 ms apart: twice a second, the last one too") << QList {
            r(0), r(150), r(150), r(150), c(50), r(100), r(150), r(150), c(100), r(150), c(350)
        } << QList { 0, 500, 1000, 1500 };
        QTest::newRow("key-downs 150 ms apart: each update rides on a key-down")
            << QList { r(0), r(150), r(150), r(150), r(150), r(150), r(150), r(150), r(150) }
            << QList { 0, 600, 1200 };
        QTest::newRow("an early timer waits for the rest")
            << QList { r(0), r(100), c(300), c(100) } << QList { 0, 500 };
        QTest::newRow("after a quiet spell, at once again") << QList { r(0), r(100), c(400),
            r(2000), r(10), c(490) } << QList { 0, 500, 2500, 3000 };
        QTest::newRow("nothing new, nothing sent") << QList { r(0), c(500), c(500) } << QList { 0 };
        QTest::newRow("a clock set back does not hold the panel")
            << QList { r(0), r(-60000) } << QList { 0, -60000 };
    }

    void updatesFollowTypingAtMostTwiceASecond()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<int>, runs);
        const QDateTime start = QDateTime::fromString(u"2024-05-01T14:20:00Z"_s, Qt::ISODate);
        FakeClock clock(start);
        QList<int> ran;
        UpdateThrottle throttle(500ms, [&] { ran << int(start.msecsTo(clock.now())); });
        for (const Step& step : steps) {
            clock.set(clock.now().addMSecs(step.ms));
            if (step.what == Step::request)
                throttle.request();
            else
                throttle.check();
        }
        QCOMPARE(ran, runs);
        QVERIFY(!throttle.isPending());
    }

    // The timer is set for as late as the first waiting request allows, and
    // the requests after it do not move it.
    void aWaitingCountIsShownAnIntervalAfterItsRequest()
    {
        const QDateTime start = QDateTime::fromString(u"2024-05-01T14:20:00Z"_s, Qt::ISODate);
        FakeClock clock(start);
        QList<int> ran;
        UpdateThrottle throttle(500ms, [&] { ran << int(start.msecsTo(clock.now())); });
        throttle.request();
        QVERIFY(!throttle.checkAt().isValid());
        clock.set(start.addMSecs(150));
        throttle.request();
        QCOMPARE(throttle.checkAt(), start.addMSecs(650));
        clock.set(start.addMSecs(350));
        throttle.request();
        QCOMPARE(throttle.checkAt(), start.addMSecs(650));
        clock.set(start.addMSecs(650));
        throttle.check();
        QCOMPARE(ran, QList({ 0, 650 }));
        QVERIFY(!throttle.checkAt().isValid());
    }

    void flushSendsWhatWaits()
    {
        const FakeClock clock(QDateTime::currentDateTimeUtc());
        int ran = 0;
        UpdateThrottle throttle(500ms, [&] { ++ran; });
        throttle.request();
        throttle.request();
        QVERIFY(throttle.isPending());
        throttle.flush();
        QCOMPARE(ran, 2);
        throttle.flush();
        QCOMPARE(ran, 2);
    }
};

QTEST_GUILESS_MAIN(TestUpdateThrottle)
#include "test_update_throttle.moc"
