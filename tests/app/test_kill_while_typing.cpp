// SPDX-License-Identifier: GPL-3.0-or-later
// The real tallyra on a private X display, killed with SIGKILL at random
// moments while keys are typed with xdotool: while it starts, while it
// counts, and once it went quiet. A key-down it stored is never lost: the
// next start counts on from the stored count, and a kill after typing ended
// keeps every key-down. TALLYRA_KILL_TRIALS sets how many kills (3 unless
// set; bench/kill_while_typing.sh runs the long form).
#include "support/DefaultsRead.h"
#include "support/TestEnvironment.h"
#include "typing/DeviceInfo.h"
#include "typing/RecordStore.h"
#include "typing/TypingRecord.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int keysPerBurst = 40;
constexpr int keyDelayMs = 15;

QString todayKey()
{
    return RecordStore::storageKey(
        DeviceInfo::current().id, TypingRecord::dateKey(QDateTime::currentDateTimeUtc()));
}

// The stored count as the command line reads it; 0 when nothing is stored.
qint64 storedCount()
{
    QProcess process;
    process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
        { u"defaults"_s, u"read"_s, todayKey() });
    if (!process.waitForFinished(30000))
        return -1;
    if (process.exitCode() == 1 && process.readAllStandardOutput().isEmpty())
        return 0;
    const std::optional<TypingRecord> record
        = TypingRecord::fromJson(process.readAllStandardOutput().trimmed());
    return record ? record->dailyCount() : -1;
}

void runXdotool(QProcess& process, const QString& commands)
{
    process.start(u"sh"_s, { u"-c"_s, commands });
    QVERIFY(process.waitForStarted());
}

// waitForFinished() says false for a process that has already ended.
bool finished(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

enum class Moment { starting, typing, quiet };

} // namespace

class TestKillWhileTyping final : public QObject {
    Q_OBJECT

private:
    QProcess m_tallyra;

    void start()
    {
        m_tallyra.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tallyra.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), {});
        QVERIFY(m_tallyra.waitForStarted());
    }

    void killNow()
    {
        ::kill(pid_t(m_tallyra.processId()), SIGKILL);
        QVERIFY(finished(m_tallyra));
        QCOMPARE(m_tallyra.exitStatus(), QProcess::CrashExit);
    }

    // Types one key at a time until the store changes: the first key-down
    // the new process counts lands on top of what the last one stored.
    void waitUntilCounting(qint64 stored)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QProcess key;
            runXdotool(key, u"xdotool key z"_s);
            QVERIFY(finished(key));
            QTest::qWait(150);
            const qint64 now = storedCount();
            if (now != stored) {
                QCOMPARE(now, stored + 1);
                return;
            }
        }
        QFAIL("tallyra never counted a key-down");
    }

private Q_SLOTS:
    void cleanup()
    {
        if (m_tallyra.state() != QProcess::NotRunning) {
            m_tallyra.kill();
            m_tallyra.waitForFinished();
        }
    }

    void noStoredKeyDownIsLost()
    {
        const int trials = qEnvironmentVariableIsSet("TALLYRA_KILL_TRIALS")
            ? qEnvironmentVariableIntValue("TALLYRA_KILL_TRIALS")
            : 3;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u, %d trials", seed, trials);

        qint64 stored = storedCount();
        QCOMPARE(stored, 0);
        for (int trial = 0; trial < trials; ++trial) {
            const auto moment = Moment(trial % 3);
            start();
            if (moment == Moment::starting) {
                QTest::qWait(int(random.bounded(400)));
                killNow();
                QCOMPARE(storedCount(), stored);
                continue;
            }
            waitUntilCounting(stored);
            ++stored;

            QProcess burst;
            runXdotool(burst,
                u"xdotool type --delay %1 %2"_s.arg(keyDelayMs).arg(QString(keysPerBurst, u'k')));
            if (moment == Moment::typing) {
                QTest::qWait(int(random.bounded(keysPerBurst * keyDelayMs)));
                killNow();
                QVERIFY(finished(burst));
                const qint64 after = storedCount();
                QVERIFY2(after >= stored && after <= stored + keysPerBurst,
                    qPrintable(u"trial %1: %2 stored before, %3 after"_s.arg(trial).arg(stored).arg(
                        after)));
                stored = after;
            } else {
                QVERIFY(finished(burst));
                QTest::qWait(300 + int(random.bounded(300)));
                killNow();
                QCOMPARE(storedCount(), stored + keysPerBurst);
                stored += keysPerBurst;
            }
        }
        // A last start counts on from the last kill's count.
        start();
        waitUntilCounting(stored);
        ::kill(pid_t(m_tallyra.processId()), SIGTERM);
        QVERIFY(m_tallyra.waitForFinished(20000));
        QCOMPARE(m_tallyra.exitStatus(), QProcess::NormalExit);
        QCOMPARE(storedCount(), stored + 1);
    }
};

QTEST_GUILESS_MAIN(TestKillWhileTyping)
#include "test_kill_while_typing.moc"
