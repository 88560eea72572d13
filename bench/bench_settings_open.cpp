// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the settings window with ten years of stored records (3,650):
// the time from the open request to the end of the first paint of the
// records list, how much the process's resident memory grew with the first
// opening, and how much the later openings added to it (each window is gone
// again, so nothing should be left). Aims: under 300 ms, under 10 MB, about 0.
//
//   bench_settings_open [benchmark options]
//
// Draws on the display in DISPLAY when set, otherwise off screen. The store
// is a temporary one; the account is a fake signed-in one.
#include "app/SettingsScene.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/TemporaryStore.h"
#include "typing/TypingRecord.h"
#include "ui/RecordRows.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int storedDays = 3650;
constexpr qint64 paintTimeoutMs = 10000;

// Resident set size of this process in KiB; -1 when unknown.
qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void storeDays(UserDefaults& store, int days)
{
    const QDateTime first(QDate(2016, 12, 21), QTime(9, 30), Qt::UTC);
    QList<qint64> hours(TypingRecord::hoursPerDay, 0);
    for (int day = 0; day < days; ++day) {
        hours[day % TypingRecord::hoursPerDay] = 400 + day % 900;
        const TypingRecord record(u"0C8F2D4E-6A1B-4C3D-9E5F-7A8B9C0D1E2F"_s, u"Workstation"_s,
            first.addDays(day), 1200 + day % 9000, hours,
            DeviceInfo { u"Workstation"_s, u"Workstation"_s, u"Debian GNU/Linux 12 (bookworm)"_s });
        store.setData(u"typing_record_Workstation_"_s + record.dateKey(), *record.toJson());
    }
}

// The running application has drawn text before (the count in its panel
// icon), so the fonts are loaded before the window opens.
void drawTextOnce()
{
    QImage icon(64, 22, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&icon);
    painter.drawText(icon.rect(), Qt::AlignCenter, u"12345"_s);
}

// Notes the first paint of the records list.
class FirstPaint final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<RecordRows*>(watched))
            painted = true;
        return false;
    }
};

void openSettings(benchmark::State& state)
{
    TemporaryStore store;
    const int days = int(state.range(0));
    storeDays(store.store(), days);
    FakeIdentityClient identity(AuthUser { u"uid"_s, u"Ada"_s, u"ada@example.com"_s });
    drawTextOnce();
    QApplication::processEvents();
    const qint64 before = residentKiB();
    qint64 growth = -1;
    qint64 afterFirst = -1;
    for (auto _ : state) {
        FirstPaint watch;
        qApp->installEventFilter(&watch);
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        QElapsedTimer timer;
        timer.start();
        scene.open();
        while (!watch.painted && timer.elapsed() < paintTimeoutMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        qApp->removeEventFilter(&watch);
        if (!watch.painted) {
            state.SkipWithError("the records list was never painted");
            return;
        }
        state.SetIterationTime(seconds);
        if (growth < 0)
            growth = residentKiB() - before;
        scene.window()->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (afterFirst < 0)
            afterFirst = residentKiB();
    }
    state.counters["records"] = days;
    state.counters["first_open_rss_growth_KiB"] = double(growth);
    state.counters["later_openings_rss_growth_KiB"] = double(residentKiB() - afterFirst);
}

} // namespace

// One record too, so the cost of the window itself shows beside that of the records.
BENCHMARK(openSettings)
    ->Arg(1)
    ->Arg(storedDays)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
