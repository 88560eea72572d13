// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunningTallyra.h"

#include "support/TestEnvironment.h"
#include "typing/DeviceInfo.h"
#include "typing/RecordStore.h"
#include "typing/TypingRecord.h"

#include <QDateTime>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Drives the tallyra binary as a separate process and reads its stored count through further short
// runs of the same binary. start() launches it, waitUntilCounting() types keys with xdotool until
// storedCount() moves away from the earlier value, and stop() sends a signal and checks for exit
// code 0.
bool finished(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

RunningTallyra::~RunningTallyra()
{
    // A test that fails early can leave the process running. kill() does not wait, so the process
    // is waited for before its QProcess is destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString RunningTallyra::todayKey()
{
    return RecordStore::storageKey(
        DeviceInfo::current().id, TypingRecord::dateKey(QDateTime::currentDateTimeUtc()));
}

qint64 RunningTallyra::storedCount()
{
    QProcess process;
    process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
        { u"defaults"_s, u"read"_s, todayKey() });
    if (!process.waitForFinished(30000))
        return -1;
    const QByteArray out = process.readAllStandardOutput().trimmed();
    // Only exit code 1 together with empty output means that nothing is stored; other output has
    // to decode as a record or the result is -1.
    if (process.exitCode() == 1 && out.isEmpty())
        return 0;
    const std::optional<TypingRecord> record = TypingRecord::fromJson(out);
    return record ? record->dailyCount() : -1;
}

bool RunningTallyra::start()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s), {});
    return m_process.waitForStarted();
}

bool RunningTallyra::stop(int signal)
{
    ::kill(pid_t(m_process.processId()), signal);
    return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20000))
        && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool RunningTallyra::waitUntilCounting(qint64 stored)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess key;
        key.start(u"xdotool"_s, { u"key"_s, u"z"_s });
        if (!key.waitForStarted() || !finished(key)) {
            qWarning("xdotool did not type");
            return false;
        }
        // Leaves time for the key to be counted and stored. Over 100 attempts these pauses alone
        // add up to 15 s before the loop gives up.
        QTest::qWait(150);
        const qint64 now = storedCount();
        // With 5 stored before, reading 5 again types another key, 6 is success, and 7 or a failed
        // read (-1) ends the wait with a warning.
        if (now != stored) {
            if (now != stored + 1)
                qWarning("the stored count went from %lld to %lld", stored, now);
            return now == stored + 1;
        }
    }
    qWarning("tallyra never counted a key-down");
    return false;
}
