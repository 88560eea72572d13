// SPDX-License-Identifier: GPL-3.0-or-later
// `tallyra defaults write` and `delete` of today's record while the real
// tallyra counts on a private display: the next key-down counts on from the
// edit instead of undoing it.
#include "support/RunningTallyra.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

int defaults(const QStringList& arguments)
{
    QProcess process;
    process.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
        QStringList { u"defaults"_s } + arguments);
    return process.waitForFinished(30000) ? process.exitCode() : -1;
}

} // namespace

class TestLiveEdit final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theNextKeyDownCountsOnFromTheEdit()
    {
        RunningTallyra tallyra;
        QVERIFY(tallyra.start());
        QVERIFY(tallyra.waitUntilCounting(0));
        QVERIFY(tallyra.waitUntilCounting(1));

        TypingRecord edited(u"EDITED"_s, u"x"_s, QDateTime::currentDateTimeUtc(), 1000,
            QList<qint64>(24, 0), DeviceInfo { u"x"_s, u"x"_s, u"os"_s });
        edited = edited.movedToDate(QDateTime::currentDateTimeUtc().date());
        QCOMPARE(defaults({ u"write"_s, RunningTallyra::todayKey(), u"--data"_s,
                     QString::fromUtf8(*edited.toJson()) }),
            0);
        QVERIFY(tallyra.waitUntilCounting(1000));

        QCOMPARE(defaults({ u"delete"_s, RunningTallyra::todayKey() }), 0);
        QVERIFY(tallyra.waitUntilCounting(0));
        QVERIFY(tallyra.stop(SIGTERM));
        QCOMPARE(RunningTallyra::storedCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLiveEdit)
#include "test_live_edit.moc"
