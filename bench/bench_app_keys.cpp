// SPDX-License-Identifier: GPL-3.0-or-later
// CPU per key-down of the whole running application (panel item included,
// with a StatusNotifierWatcher and host present) against a bare blocking
// RECORD client counting the same keys in the same run, the D-Bus signals the
// item sends per 1,000 key-downs, and how many of 100,000 keys typed at
// xdotool's full speed are counted. Private Xvfb, session bus and home; the
// watcher is the tests' fake, which hosts every item.
//
// Run:   build/default/bench/bench_app_keys [--keys N] [--burst N]
#include "BareRecordClient.h"
#include "ProcessCpu.h"
#include "app/panel/DBusTypes.h"
#include "itemhostproxy.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "typing/DeviceInfo.h"
#include "typing/KeyboardMonitor.h"
#include "typing/TypingRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <future>
#include <thread>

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

struct Signals {
    int icons = 0;
    int toolTips = 0;
    int labels = 0;
};

struct Run {
    long typed = 0;
    qint64 counted = 0;
    long bareCounted = 0;
    double cpu = 0;
    double bareCpu = 0;
    Signals sent;
};

// Types keys at full speed while the bare client counts them on a thread of
// its own; waits until tallyra has stored them all or stops moving.
Run typeAndCount(Tallyra& tallyra, ItemHostProxy& item, long keys)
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
    std::promise<void> recording;
    auto bare = std::async(std::launch::async, [&] {
        BareRecordClient client;
        recording.set_value();
        run.bareCounted = client.count(keys, 10s);
        run.bareCpu = client.cpuSeconds();
    });
    recording.get_future().wait();
    const double cpuBefore = processCpuSeconds(tallyra.process.processId());
    QString text;
    for (long i = 0; i < keys; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    QProcess typist;
    typist.start(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"0"_s, text });
    spinUntil([&typist] { return typist.state() == QProcess::NotRunning; }, 600s);
    qint64 counted = tallyra.stored();
    for (qint64 last = -1; counted != last && counted - before < keys;) {
        last = counted;
        spinUntil([] { return false; }, 2s);
        counted = tallyra.stored();
    }
    // The last count reaches the panel one interval later.
    spinUntil([] { return false; }, 500ms);
    run.cpu = processCpuSeconds(tallyra.process.processId()) - cpuBefore;
    run.counted = counted - before;
    bare.wait();
    run.sent = heard;
    return run;
}

double perKeyMicroseconds(double seconds, long keys)
{
    return keys > 0 ? seconds * 1e6 / double(keys) : 0;
}

void report(const QString& what, const Run& run)
{
    const double ours = perKeyMicroseconds(run.cpu, run.counted);
    const double bare = perKeyMicroseconds(run.bareCpu, run.bareCounted);
    const double perThousand = 1000.0 / double(qMax<qint64>(run.counted, 1));
    out << what << u": typed "_s << run.typed << u", tallyra counted "_s << run.counted
        << u", bare client "_s << run.bareCounted << Qt::endl
        << u"  CPU per key-down: tallyra "_s << QString::number(ours, 'f', 1)
        << u" us, bare RECORD client "_s << QString::number(bare, 'f', 1) << u" us, ratio "_s
        << QString::number(bare > 0 ? ours / bare : 0, 'f', 2) << u" (aim <= 3)"_s << Qt::endl
        << u"  D-Bus signals per 1,000 key-downs: NewIcon "_s
        << QString::number(run.sent.icons * perThousand, 'f', 1) << u", NewToolTip "_s
        << QString::number(run.sent.toolTips * perThousand, 'f', 1) << u", XAyatanaNewLabel "_s
        << QString::number(run.sent.labels * perThousand, 'f', 1) << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    long keys = 10000;
    long burst = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        if (option == "--keys")
            keys = atol(argv[i + 1]);
        else if (option == "--burst")
            burst = atol(argv[i + 1]);
    }
    QProcess xvfb;
    const QString display = startService(xvfb, u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s,
            u"-noreset"_s });
    QProcess bus;
    const QString address = startService(bus, u"dbus-daemon"_s,
        { u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s });
    if (display.isEmpty() || address.isEmpty())
        qFatal("Xvfb or dbus-daemon did not start");
    qputenv("DISPLAY", (u":"_s + display).toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    QCoreApplication app(argc, argv);
    registerPanelDBusTypes();

    FakeStatusNotifierWatcher watcher;
    for (const auto& [desktop, what] : { std::pair { u"XFCE"_s, u"count in the icon"_s },
             std::pair { u"GNOME"_s, u"count in the label"_s } }) {
        Tallyra tallyra(desktop);
        const QString prefix = u"org.kde.StatusNotifierItem-%1-"_s.arg(tallyra.process.processId());
        QString service;
        spinUntil(
            [&] {
                for (const QString& entry : watcher.items()) {
                    if (entry.startsWith(prefix))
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
        report(u"%1 keys, %2"_s.arg(keys).arg(what), typeAndCount(tallyra, item, keys));
        if (desktop == u"XFCE"_s && burst > 0)
            report(u"%1 keys"_s.arg(burst), typeAndCount(tallyra, item, burst));
    }
    bus.terminate();
    xvfb.terminate();
    bus.waitForFinished();
    xvfb.waitForFinished();
    return 0;
}
