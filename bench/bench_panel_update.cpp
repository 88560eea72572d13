// SPDX-License-Identifier: GPL-3.0-or-later
// CPU of one panel update of the StatusNotifierItem, on a private session bus
// with a fake clock that lets every count through: the main thread's share
// (Google Benchmark's CPU time) and that of Qt's D-Bus thread, which sends
// the signals. "icon" is a count below 1,000, where
// every update draws a new icon; "tooltip" a count past 20,000, where only
// the tooltip changes; "_cold" with the caches evicted before each update,
// as at the speed people type.
// Profile it with perf to see where an update goes.
//
// Run:   build/default/bench/bench_panel_update
#include "app/panel/StatusNotifierItem.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString busAddress;

// Run time of Qt's D-Bus thread so far, in nanoseconds.
double busThreadNanoseconds()
{
    const QString tasks = u"/proc/self/task"_s;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + u'/' + task + u"/comm"_s);
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("QDBusConnection"))
            continue;
        QFile schedstat(tasks + u'/' + task + u"/schedstat"_s);
        if (schedstat.open(QIODevice::ReadOnly))
            return schedstat.readAll().split(' ').value(0).toDouble();
    }
    return 0;
}

// A call the item answers after every update handed to its thread before it.
void drain(const QDBusConnection& host, const QString& service)
{
    auto call = QDBusMessage::createMethodCall(
        service, StatusNotifierItem::objectPath(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << u"org.kde.StatusNotifierItem"_s << u"ToolTip"_s;
    host.call(call);
}

// Evicts the caches, as a person's pace does between two updates: the
// machine runs other work for half a second in between.
void evictCaches()
{
    static std::vector<char> other(64 << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        other[i] = char(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
}

void update(benchmark::State& state, qint64 firstCount, bool cold)
{
    const auto bus = QDBusConnection::connectToBus(busAddress, u"item"_s);
    const auto host = QDBusConnection::connectToBus(busAddress, u"host"_s);
    QMenu menu;
    FakeClock clock(QDateTime::currentDateTimeUtc());
    StatusNotifierItem item(&menu, bus, PanelCountPlace::icon);
    qint64 count = firstCount;
    item.setCount(count);
    drain(host, item.serviceName());
    const double before = busThreadNanoseconds();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        // Past the interval, so the count goes out at once.
        clock.set(clock.now().addMSecs(StatusNotifierItem::updateInterval.count() + 1));
        item.setCount(++count);
        // The icon's text stays below 1,000 (and "20k" past 20,000).
        if (count % 1000 == 999)
            count = firstCount;
    }
    drain(host, item.serviceName());
    const double spent = busThreadNanoseconds() - before;
    state.counters["dbus_thread_us"] = benchmark::Counter(
        spent / 1000.0 / double(state.iterations()), benchmark::Counter::kDefaults);
}

} // namespace

BENCHMARK_CAPTURE(update, icon, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, tooltip, 20000, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, icon_cold, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(update, tooltip_cold, 20000, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QProcess daemon;
    daemon.start(u"dbus-daemon"_s,
        { u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s });
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
        qFatal("dbus-daemon did not start");
    busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    daemon.terminate();
    daemon.waitForFinished();
    return 0;
}
