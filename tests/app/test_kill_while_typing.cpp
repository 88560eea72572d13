// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra on a private X display, killed with SIGKILL at random
// moments while keys are typed with xdotool: while it starts, while it
// counts, and once it went quiet. A key-down it stored is never lost: the
// next start counts on from the stored count, and a kill after typing ended
// keeps every key-down. TALLYRA_KILL_TRIALS sets how many kills (3 unless
// set; bench/kill_while_typing.sh runs the long form).
#include "support/RunningTallyra.h"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int keysPerBurst = 40;
constexpr int keyDelayMs = 15;

enum class Moment { starting, typing, quiet };

} // namespace

class TestKillWhileTyping final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noStoredKeyDownIsLost()
    {
        const int trials = qEnvironmentVariableIsSet("TALLYRA_KILL_TRIALS")
            ? qEnvironmentVariableIntValue("TALLYRA_KILL_TRIALS")
            : 3;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u, %d trials", seed, trials);

        qint64 stored = RunningTallyra::storedCount();
        QCOMPARE(stored, 0);
        for (int trial = 0; trial < trials; ++trial) {
            const auto moment = Moment(trial % 3);
            RunningTallyra tallyra;
            QVERIFY(tallyra.start());
            if (moment == Moment::starting) {
                QTest::qWait(int(random.bounded(400)));
                QVERIFY(!tallyra.stop(SIGKILL));
                QCOMPARE(RunningTallyra::storedCount(), stored);
                continue;
            }
            QVERIFY(tallyra.waitUntilCounting(stored));
            ++stored;

            QProcess burst;
            burst.start(u"xdotool"_s,
                { u"type"_s, u"--delay"_s, QString::number(keyDelayMs),
                    QString(keysPerBurst, u'k') });
            QVERIFY(burst.waitForStarted());
            if (moment == Moment::typing) {
                QTest::qWait(int(random.bounded(keysPerBurst * keyDelayMs)));
                QVERIFY(!tallyra.stop(SIGKILL));
                QVERIFY(finished(burst));
                const qint64 after = RunningTallyra::storedCount();
                QVERIFY2(after >= stored && after <= stored + keysPerBurst,
                    qPrintable(u"trial %1: %2 stored before, %3 after"_s.arg(trial).arg(stored).arg(
                        after)));
                stored = after;
            } else {
                QVERIFY(finished(burst));
                QTest::qWait(300 + int(random.bounded(300)));
                QVERIFY(!tallyra.stop(SIGKILL));
                QCOMPARE(RunningTallyra::storedCount(), stored + keysPerBurst);
                stored += keysPerBurst;
            }
        }
        // A last start counts on from the last kill's count.
        RunningTallyra tallyra;
        QVERIFY(tallyra.start());
        QVERIFY(tallyra.waitUntilCounting(stored));
        QVERIFY(tallyra.stop(SIGTERM));
        QCOMPARE(RunningTallyra::storedCount(), stored + 1);
    }
};

QTEST_GUILESS_MAIN(TestKillWhileTyping)
#include "test_kill_while_typing.moc"
