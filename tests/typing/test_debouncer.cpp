// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestNotificationCenters.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Runs Debouncer against the real clock with short delays, and checks the delay a monitor gives
// it. The tests schedule blocks that record their runs, let the event loop turn with qWait or
// QTRY_COMPARE, then compare the runs and the state of the timer. The timer is null before the
// first schedule and after cancel, but stays, inactive, after firing.
class TestDebouncer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theMonitorWaitsFiveSeconds()
    {
        const TestNotificationCenters centers;
        KeyboardMonitor monitor(nullptr);
        QCOMPARE(monitor.syncDebouncer().delay(), std::chrono::seconds(5));
        QCOMPARE(monitor.syncDebouncer().timer(), nullptr);
    }

    void onlyTheLastScheduleRunsOnceAfterTheDelay()
    {
        Debouncer debouncer;
        debouncer.setDelay(std::chrono::seconds(1));
        QStringList runs;
        // The 50 ms between schedules is far below the 1 s delay, so each schedule replaces a
        // block that has not run yet.
        for (const char* name : { "first", "second", "third" }) {
            debouncer.schedule([&runs, name] { runs << QString::fromLatin1(name); });
            QTest::qWait(50);
        }
        QVERIFY(debouncer.timer()->isSingleShot());
        QCOMPARE(debouncer.timer()->interval(), 1000);
        QTRY_COMPARE(runs, QStringList { QStringLiteral("third") });
        // A fired timer stays until the next schedule or cancel.
        QVERIFY(debouncer.timer());
        QVERIFY(!debouncer.timer()->isActive());
        QTest::qWait(300); // no second run
        QCOMPARE(runs.size(), 1);
    }

    void aRunMayScheduleTheNextOne()
    {
        Debouncer debouncer;
        debouncer.setDelay(std::chrono::milliseconds(20));
        QStringList runs;
        // Captured by value: it goes with the block that schedule replaces.
        const QString name = QStringLiteral("run");
        // The block schedules itself while fewer than two runs are noted: it sees 0, then 1, then
        // 2, so the third run ends the chain with three names. The append comes after schedule, so
        // name is read from the running block after its successor was set.
        std::function<void()> block = [&, name] {
            if (runs.size() < 2)
                debouncer.schedule(block);
            runs << name;
        };
        debouncer.schedule(block);
        QTRY_COMPARE(runs, QStringList(3, name));
        QVERIFY(!debouncer.timer()->isActive());
    }

    void steadySchedulesStillRunOncePerMaxWait()
    {
        QCOMPARE(Debouncer().maxWait(), std::chrono::seconds(60));
        Debouncer debouncer;
        debouncer.setDelay(std::chrono::milliseconds(200));
        debouncer.setMaxWait(std::chrono::milliseconds(500));
        QElapsedTimer clock;
        QList<qint64> runs;
        qint64 lastSchedule = 0;
        clock.start();
        // One schedule every 50 ms for 1.3 s: the delay alone never ends.
        while (clock.elapsed() < 1300) {
            lastSchedule = clock.elapsed();
            debouncer.schedule([&] { runs << clock.elapsed(); });
            QTest::qWait(50);
        }
        // Schedules go on for 1300 ms, so the 500 ms maximum wait forces runs near 500 and 1000
        // ms, and the 200 ms delay gives the third near 1500 ms. The bounds below leave room for
        // timer slack.
        QTRY_COMPARE(runs.size(), 3);
        QVERIFY2(runs[0] >= 450 && runs[0] < 800, qPrintable(QString::number(runs[0])));
        QVERIFY2(runs[1] - runs[0] >= 450, qPrintable(QString::number(runs[1])));
        // The last run is the ordinary one, a delay after the last schedule.
        QVERIFY2(runs[2] >= lastSchedule + 150,
            qPrintable(QString::number(runs[2]) + u" after "_s + QString::number(lastSchedule)));
    }

    void cancelDropsThePendingRun()
    {
        Debouncer debouncer;
        debouncer.setDelay(std::chrono::milliseconds(50));
        int runs = 0;
        debouncer.schedule([&runs] { ++runs; });
        debouncer.cancel();
        QCOMPARE(debouncer.timer(), nullptr);
        // Cancelling with nothing pending must be harmless.
        debouncer.cancel();
        QTest::qWait(150);
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(TestDebouncer)
#include "test_debouncer.moc"
