// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TallyraProcess.h"

#include "support/TestEnvironment.h"
#include "typing/DeviceInfo.h"
#include "typing/KeyboardMonitor.h"
#include "typing/TypingRecord.h"

#include <QDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Works on the application from outside, for end-to-end tests. Short runs of the tallyra binary
// write, read and delete the record under todayKey(), xdotool types keys and import takes
// screenshots, all through runProgram(). TallyraProcess holds the long-running instance that the
// tests observe meanwhile. The image functions then compare two screenshots pixel by pixel.
QString todayKey()
{
    return KeyboardMonitor::storageKey(
        DeviceInfo::current().id, TypingRecord::dateKey(QDateTime::currentDateTimeUtc()));
}

} // namespace

QString tallyraPath()
{
    return TestEnvironment::binaryPath(u"src/app/tallyra"_s);
}

QByteArray runProgram(const QString& program, const QStringList& arguments, int* status)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        qWarning() << program << arguments << "did not finish";
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

bool storeTodayCount(qint64 count)
{
    const TypingRecord fresh = TypingRecord::makeNew();
    QList<qint64> hours(TypingRecord::hoursPerDay, 0);
    // The whole count goes into the first hour so that the hours add up to the daily total: 250
    // gives 250 followed by zeros.
    hours[0] = count;
    const TypingRecord record(
        fresh.id(), fresh.deviceId(), fresh.date(), count, hours, fresh.deviceInfo());
    int status = -1;
    runProgram(tallyraPath(),
        { u"defaults"_s, u"write"_s, todayKey(), u"--data"_s, QString::fromUtf8(*record.toJson()) },
        &status);
    return status == 0;
}

void deleteTodayCount()
{
    runProgram(tallyraPath(), { u"defaults"_s, u"delete"_s, todayKey() });
}

qint64 storedTodayCount()
{
    // Quietly: none stored yet is an answer here.
    const QByteArray json
        = runProgram(tallyraPath(), { u"defaults"_s, u"read"_s, todayKey() }).trimmed();
    // The exit status is not looked at: a failed read shows up as output that does not decode,
    // which also gives -1.
    const auto record = TypingRecord::fromJson(json);
    return record ? record->dailyCount() : -1;
}

bool typeKeys(int count)
{
    // One xdotool run types all the keys: a count of 3 gives "key --delay 30 x x x".
    QStringList arguments { u"key"_s, u"--delay"_s, u"30"_s };
    for (int i = 0; i < count; ++i)
        arguments << u"x"_s;
    int status = -1;
    runProgram(u"xdotool"_s, arguments, &status);
    return status == 0;
}

QString artifactPath(const QString& name)
{
    const QString dir = TestEnvironment::binaryPath(u"test-artifacts"_s);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

QImage screenshot(const QString& name, int topRows)
{
    const QString path = artifactPath(name);
    QStringList arguments { u"-window"_s, u"root"_s };
    // A geometry without a width keeps the full width, so 30 rows give "x30+0+0". +repage drops
    // the canvas of the uncropped picture from the result.
    if (topRows > 0)
        arguments << u"-crop"_s << u"x%1+0+0"_s.arg(topRows) << u"+repage"_s;
    int status = -1;
    runProgram(u"import"_s, arguments << path, &status);
    // RGB32 has no alpha, so later comparisons see colour differences only. A failed run gives a
    // null image, not an older file of the same name.
    return status == 0 ? QImage(path).convertToFormat(QImage::Format_RGB32) : QImage();
}

int differentPixels(const QImage& a, const QImage& b)
{
    // Pictures of different sizes count as wholly different, by the larger area: 10x10 against
    // 10x20 gives 200.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

QRect changedArea(const QImage& a, const QImage& b)
{
    QRect area;
    // An empty result can therefore also mean different sizes, which differentPixels() tells apart
    // from equal pictures.
    if (a.size() != b.size())
        return area;
    // The area starts empty and grows by one pixel at a time: differences at (2,3) and (5,4) give
    // a rectangle at (2,3), 4 wide and 2 high.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

bool TallyraProcess::start(const QStringList& arguments, const QString& desktop)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    // The desktop decides whether the count is the label or drawn into the icon.
    if (!desktop.isEmpty())
        environment.insert(u"XDG_CURRENT_DESKTOP"_s, desktop);
    return start(arguments, environment);
}

bool TallyraProcess::start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    // Error output appears among the test's own, while standard output stays readable through
    // process.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tallyraPath(), arguments);
    return process.waitForStarted();
}

int TallyraProcess::stop()
{
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(20000))
        return -2;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TallyraProcess::~TallyraProcess()
{
    // Ends an instance the test did not stop, and waits so that it is gone before process is
    // destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}
