// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Xdotool.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Hands the text to sh as it is, so it must name xdotool itself, and the shell's exit status
// decides the outcome. A failed QVERIFY2 returns from this function only; the calling test carries
// on.
void xdotool(const QString& commands)
{
    QProcess process;
    process.start(u"sh"_s, { u"-c"_s, commands });
    QVERIFY2(process.waitForFinished(30000), qPrintable(commands));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        qPrintable(commands + u": "_s + QString::fromLocal8Bit(process.readAllStandardError())));
}
