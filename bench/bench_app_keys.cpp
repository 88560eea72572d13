// SPDX-License-Identifier: GPL-3.0-or-later
// CPU and wakeups per key-down of the whole running application (panel item
// included, with a StatusNotifierWatcher and host present) and of the session
// bus daemon, against a bare blocking RECORD client and the floor program
// (that client plus the store's SQLite transaction per key-down) counting the
// same keys in the same run; the panel updates the item sends; at xdotool's
// full speed and at the speed people type (150 ms apart), at a low count and
// after 100,000 keys. Private Xvfb, session bus and home; the watcher is the
// tests' fake, which hosts every item, or with --panel xfce4-panel a real
// Xfce panel that draws the item (its CPU is measured too).
//
// Run:   build/default/bench/bench_app_keys [--keys N] [--burst N] [--human N]
//        [--panel xfce4-panel]
#include "BareRecordClient.h"
#include "FloorStore.h"
#include "ItemHostProxy.h"
#include "ProcessCpu.h"
#include "app/panel/DBusTypes.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/XfcePanelSettings.h"
#include "typing/DeviceInfo.h"
#include "typing/KeyboardMonitor.h"
#include "typing/TypingRecord.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <future>
#include <thread>
#include <time.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

QString binary(const QString& relative)
{
    return QCoreApplication::applicationDirPath() + u"/../"_s + relative;
}

// Starts a program that prints one line (a display number, a bus address) and keeps running.
QString startService(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    if (!process.waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    for (int i = 0; i < 100 && !process.canReadLine(); ++i)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Whether the watcher's entry "name/path" is an item of process pid.
bool ownedBy(const QString& entry, qint64 pid)
{
    const auto owner
        = QDBusConnection::sessionBus().interface()->servicePid(entry.section(u'/', 0, 0));
    return owner.isValid() && owner.value() == pid;
}

struct Tallyra {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess process;

    explicit Tallyra(const QString& desktop)
    {
        const QString root = home.path();
        env.insert(u"HOME"_s, root);
        env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, root + u"/cache"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, root);
        env.insert(u"XDG_CURRENT_DESKTOP"_s, desktop);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(binary(u"src/app/tallyra"_s), {});
        if (!process.waitForStarted())
            qFatal("cannot start tallyra");
    }
    ~Tallyra()
    {
        process.terminate();
        if (!process.waitForFinished(20000))
            process.kill();
    }
    // Today's count as stored (every key-down is stored).
    qint64 stored()
    {
        QProcess read;
        read.setProcessEnvironment(env);
        read.start(binary(u"src/app/tallyra"_s),
            { u"defaults"_s, u"read"_s,
                KeyboardMonitor::storageKey(DeviceInfo::current().id,
                    TypingRecord::dateKey(QDateTime::currentDateTimeUtc())) });
        read.waitForFinished();
        const auto record = TypingRecord::fromJson(read.readAllStandardOutput().trimmed());
        return record ? record->dailyCount() : 0;
    }
};

// xfce4-panel with its item area alone, as a user's panel at the top: its
// own settings in a home of its own, which the session bus must be started
// with too (it starts the settings daemon); the session's display.
struct XfcePanel {
    QTemporaryDir home;
    QProcess process;

    XfcePanel()
    {
        const QString channel = home.path() + u"/config/xfce4/xfconf/xfce-perchannel-xml"_s;
        QDir().mkpath(channel);
        QFile settings(channel + u"/xfce4-panel.xml"_s);
        if (!settings.open(QIODevice::WriteOnly) || settings.write(xfcePanelSettings) < 0)
            qFatal("cannot write the panel's settings");
    }
    QProcessEnvironment environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/cache"_s);
        env.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
        return env;
    }
    void start()
    {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(u"xfce4-panel"_s, {});
        if (!process.waitForStarted())
            qFatal("cannot start xfce4-panel");
    }
    ~XfcePanel()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// CPU time of a process and of every process it started (xfce4-panel draws
// some of its plugins in processes of their own).
double treeCpuSeconds(qint64 pid)
{
    double total = processCpuSeconds(pid);
    QFile children(u"/proc/%1/task/%1/children"_s.arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                total += treeCpuSeconds(child.trimmed().toLongLong());
        }
    }
    return total;
}

// CPU time of a process's threads so far, to the nanosecond as the
// yardsticks' thread clocks are: 250 keys are only a few of /proc's 10 ms ticks.
double runSeconds(qint64 pid)
{
    return processRunNanoseconds(pid) / 1e9;
}

// The items the session's watcher lists.
// The fake watcher answers on this thread, so it is asked directly: a call
// over the bus from here would wait for itself.
QStringList registeredItems(const std::optional<FakeStatusNotifierWatcher>& fake)
{
    if (fake)
        return fake->items();
    QDBusInterface watcher(u"org.kde.StatusNotifierWatcher"_s, u"/StatusNotifierWatcher"_s,
        u"org.kde.StatusNotifierWatcher"_s);
    return watcher.property("RegisteredStatusNotifierItems").toStringList();
}

struct Signals {
    int icons = 0;
    int toolTips = 0;
    int labels = 0;
};

// One counter's share of a run.
struct Cost {
    long counted = 0;
    double cpu = 0;
    long wakeups = 0;
};

struct Run {
    long typed = 0;
    Cost bare;
    Cost floor;
    Cost tallyra;
    double bus = 0;
    bool withPanel = false;
    double panel = 0;
    double spacingMs = 0;
    // When tallyra's stored count last moved, after the typist ended.
    qint64 settledMs = 0;
    // When short: how far one more key, typed once the yardsticks are done,
    // moved tallyra's count (2: a key-down had been held back, 1: lost).
    qint64 afterMarker = 0;
    Signals sent;
};

qint64 markerRaise(Tallyra& tallyra, qint64 counted, std::chrono::milliseconds quiet)
{
    QProcess::execute(u"xdotool"_s, { u"key"_s, u"z"_s });
    qint64 now = counted;
    spinUntil(
        [&] {
            spinUntil([] { return false; }, 500ms);
            return (now = tallyra.stored()) != counted;
        },
        quiet);
    // A second key-down held back as well comes within the same quiet.
    spinUntil([] { return false; }, 2s);
    return tallyra.stored() - counted;
}

// Context switches of every thread of a process so far: its wakeups.
long processWakeups(qint64 pid)
{
    long total = 0;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches")
                || line.startsWith("nonvoluntary_ctxt_switches"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Types keys (xdotool spaces key-downs by half of delayMs) while the bare
// client and the floor program count them on threads of their own; waits
// until tallyra has stored them all or its count has not moved for as long
// as the yardsticks wait for a key.
Run typeAndCount(
    Tallyra& tallyra, qint64 busPid, qint64 panelPid, ItemHostProxy& item, long keys, int delayMs)
{
    Run run;
    run.typed = keys;
    Signals heard;
    QObject context;
    QObject::connect(&item, &ItemHostProxy::NewIcon, &context, [&heard] { ++heard.icons; });
    QObject::connect(&item, &ItemHostProxy::NewToolTip, &context, [&heard] { ++heard.toolTips; });
    QObject::connect(&item, &ItemHostProxy::XAyatanaNewLabel, &context,
        [&heard](const QString&, const QString&) { ++heard.labels; });

    const qint64 before = tallyra.stored();
    const auto quiet = std::chrono::milliseconds(10000 + delayMs * 4);
    std::promise<void> bareRecording;
    auto bare = std::async(std::launch::async, [&] {
        BareRecordClient client;
        bareRecording.set_value();
        run.bare.counted = client.count(keys, quiet);
        run.bare.cpu = client.cpuSeconds();
        run.bare.wakeups = client.wakeups();
    });
    std::promise<void> floorRecording;
    QTemporaryDir floorHome;
    auto floor = std::async(std::launch::async, [&] {
        FloorStore store(QString(floorHome.path() + u"/floor.sqlite3"_s).toStdString());
        double first = 0;
        double last = 0;
        BareRecordClient client([&](long count) {
            store.write(count);
            last = monotonicMs();
            if (count == 1)
                first = last;
        });
        floorRecording.set_value();
        run.floor.counted = client.count(keys, quiet);
        run.floor.cpu = client.cpuSeconds();
        run.floor.wakeups = client.wakeups();
        if (run.floor.counted > 1)
            run.spacingMs = (last - first) / double(run.floor.counted - 1);
    });
    bareRecording.get_future().wait();
    floorRecording.get_future().wait();
    const qint64 pid = tallyra.process.processId();
    const double cpuBefore = runSeconds(pid);
    const double busBefore = runSeconds(busPid);
    const double panelBefore = panelPid > 0 ? treeCpuSeconds(panelPid) : 0;
    const long wakeupsBefore = processWakeups(pid);
    QString text;
    for (long i = 0; i < keys; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    QProcess typist;
    typist.start(u"xdotool"_s, { u"type"_s, u"--delay"_s, QString::number(delayMs), text });
    spinUntil([&typist] { return typist.state() == QProcess::NotRunning; }, 3600s);
    // Judged as the yardsticks are: done once every key is in, or after
    // quiet without a change. A loaded machine can hold the application
    // back for longer than a moment, and a shorter wait than theirs would
    // report a key it had yet to store as lost.
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    qint64 counted = tallyra.stored();
    run.settledMs = sinceTyped.elapsed();
    QDeadlineTimer unchanged(quiet);
    while (counted - before < keys && !unchanged.hasExpired()) {
        spinUntil([] { return false; }, 500ms);
        if (const qint64 now = tallyra.stored(); now != counted) {
            counted = now;
            run.settledMs = sinceTyped.elapsed();
            unchanged.setRemainingTime(quiet);
        }
    }
    // The last count reaches the panel one interval later.
    spinUntil([] { return false; }, 1s);
    run.tallyra.cpu = runSeconds(pid) - cpuBefore;
    run.tallyra.wakeups = processWakeups(pid) - wakeupsBefore;
    run.bus = runSeconds(busPid) - busBefore;
    run.withPanel = panelPid > 0;
    run.panel = run.withPanel ? treeCpuSeconds(panelPid) - panelBefore : 0;
    run.tallyra.counted = long(counted - before);
    bare.wait();
    floor.wait();
    run.sent = heard;
    if (run.tallyra.counted < keys)
        run.afterMarker = markerRaise(tallyra, counted, quiet);
    return run;
}

QString perKey(double seconds, long keys)
{
    return QString::number(keys > 0 ? seconds * 1e6 / double(keys) : 0, 'f', 1);
}

QString ratio(double ours, double theirs)
{
    return QString::number(theirs > 0 ? ours / theirs : 0, 'f', 2);
}

void report(const QString& what, const Run& run)
{
    const long keys = qMax(run.tallyra.counted, 1L);
    const auto perKeyDown = [keys](long n) { return QString::number(double(n) / keys, 'f', 2); };
    const double panelUpdates = qMax(run.sent.labels, run.sent.toolTips);
    out << what << u": typed "_s << run.typed << u", spaced "_s
        << QString::number(run.spacingMs, 'f', 1) << u" ms; counted: tallyra "_s
        << run.tallyra.counted << u", floor "_s << run.floor.counted << u", bare "_s
        << run.bare.counted << u"; tallyra's count last moved "_s
        << QString::number(double(run.settledMs) / 1000.0, 'f', 1) << u" s after the typist ended"_s
        << Qt::endl
        << (run.afterMarker != 0 ? u"  one more key then raised tallyra's count by "_s
                       + QString::number(run.afterMarker) + u'\n'
                                 : QString())
        << u"  CPU per key-down (us): tallyra "_s << perKey(run.tallyra.cpu, keys)
        << u", bus daemon "_s << perKey(run.bus, keys) << u", floor "_s
        << perKey(run.floor.cpu, run.floor.counted) << u", bare "_s
        << perKey(run.bare.cpu, run.bare.counted) << Qt::endl
        << u"  tallyra / floor "_s
        << ratio(run.tallyra.cpu / keys, run.floor.cpu / qMax(run.floor.counted, 1L))
        << u", (tallyra + bus) / floor "_s
        << ratio((run.tallyra.cpu + run.bus) / keys, run.floor.cpu / qMax(run.floor.counted, 1L))
        << u", floor / bare "_s
        << ratio(run.floor.cpu / qMax(run.floor.counted, 1L),
               run.bare.cpu / qMax(run.bare.counted, 1L))
        << Qt::endl
        << (run.withPanel ? u"  panel "_s + perKey(run.panel, keys)
                       + u" us per key-down; (tallyra + bus + panel) / floor "_s
                       + ratio((run.tallyra.cpu + run.bus + run.panel) / keys,
                           run.floor.cpu / qMax(run.floor.counted, 1L))
                       + u'\n'
                          : QString())
        << u"  wakeups per key-down: tallyra "_s << perKeyDown(run.tallyra.wakeups) << u", floor "_s
        << QString::number(double(run.floor.wakeups) / qMax(run.floor.counted, 1L), 'f', 2)
        << u", bare "_s
        << QString::number(double(run.bare.wakeups) / qMax(run.bare.counted, 1L), 'f', 2)
        << Qt::endl
        << u"  panel updates: "_s << int(panelUpdates) << u" ("_s
        << QString::number(panelUpdates * 1000.0 / keys, 'f', 1)
        << u" per 1,000 key-downs; NewIcon "_s << run.sent.icons << u", NewToolTip "_s
        << run.sent.toolTips << u", XAyatanaNewLabel "_s << run.sent.labels << u")"_s << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    long keys = 10000;
    long burst = 100000;
    long human = 250;
    QByteArray panelName;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        if (option == "--keys")
            keys = atol(argv[i + 1]);
        else if (option == "--burst")
            burst = atol(argv[i + 1]);
        else if (option == "--human")
            human = atol(argv[i + 1]);
        else if (option == "--panel")
            panelName = argv[i + 1];
    }
    QProcess xvfb;
    const QString display = startService(xvfb, u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s,
            u"-noreset"_s });
    std::optional<XfcePanel> panel;
    if (panelName == "xfce4-panel")
        panel.emplace();
    else if (!panelName.isEmpty())
        qFatal("--panel knows only xfce4-panel");
    QProcess bus;
    if (panel)
        bus.setProcessEnvironment(panel->environment());
    const QString address = startService(bus, u"dbus-daemon"_s,
        { u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s });
    if (display.isEmpty() || address.isEmpty())
        qFatal("Xvfb or dbus-daemon did not start");
    qputenv("DISPLAY", (u":"_s + display).toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    QCoreApplication app(argc, argv);
    registerPanelDBusTypes();

    std::optional<FakeStatusNotifierWatcher> watcher;
    QList<std::pair<QString, QString>> desktops { { u"XFCE"_s, u"count in the icon"_s },
        { u"GNOME"_s, u"count in the label"_s } };
    if (panel) {
        panel->start();
        desktops = { { u"XFCE"_s, u"count in the icon, xfce4-panel"_s } };
        spinUntil(
            [] {
                return QDBusInterface(u"org.kde.StatusNotifierWatcher"_s,
                    u"/StatusNotifierWatcher"_s, u"org.kde.StatusNotifierWatcher"_s)
                    .property("IsStatusNotifierHostRegistered")
                    .toBool();
            },
            20s);
    } else {
        watcher.emplace();
    }
    const qint64 panelPid = panel ? panel->process.processId() : 0;
    for (const auto& [desktop, what] : std::as_const(desktops)) {
        Tallyra tallyra(desktop);
        const qint64 pid = tallyra.process.processId();
        QString service;
        spinUntil(
            [&] {
                for (const QString& entry : registeredItems(watcher)) {
                    if (ownedBy(entry, pid))
                        service = entry.section(u'/', 0, 0);
                }
                return !service.isEmpty();
            },
            20s);
        if (service.isEmpty()) {
            out << "tallyra did not register with the watcher" << Qt::endl;
            break;
        }
        ItemHostProxy item(service, u"/StatusNotifierItem"_s, QDBusConnection::sessionBus());
        spinUntil([] { return false; }, 1s);
        const qint64 busPid = bus.processId();
        // At the speed people type: key-downs 150 ms apart.
        constexpr int humanDelay = 300;
        const auto humanRun = [&] {
            // The label first: the run changes the count.
            const QString label = u"%1 keys 150 ms apart from a count of %2, %3"_s.arg(human)
                                      .arg(tallyra.stored())
                                      .arg(what);
            report(label, typeAndCount(tallyra, busPid, panelPid, item, human, humanDelay));
        };
        if (human > 0)
            humanRun();
        report(u"%1 keys at xdotool speed, %2"_s.arg(keys).arg(what),
            typeAndCount(tallyra, busPid, panelPid, item, keys, 0));
        if (desktop == u"XFCE"_s && burst > 0) {
            report(u"%1 keys at xdotool speed, %2"_s.arg(burst).arg(what),
                typeAndCount(tallyra, busPid, panelPid, item, burst, 0));
            if (human > 0)
                humanRun();
        }
    }
    bus.terminate();
    xvfb.terminate();
    bus.waitForFinished();
    xvfb.waitForFinished();
    return 0;
}
