// SPDX-License-Identifier: GPL-3.0-or-later
// CPU and wakeups per key-down of the key count service plus Tallyra's
// service backend, against Tallyra's direct evdev backend, both fed the same
// keyboard stream at the same moments in one run: at a fast typist's burst
// (keys 10 ms apart) and at the speed people type (150 ms apart); then the
// wakeups of each while no key comes. The service runs as installed, on a
// private system bus with the shipped policy and a fake logind, reading its
// keyboard from its test-only stream directory; the direct backend reads a
// FIFO that a preloaded shim makes look like a keyboard to libevdev. Each
// backend runs alone in a host process that only counts.
//
// Run:   build/default/bench/bench_service_keys [--fast N] [--typing N] [--quiet SECONDS]
#include "ProcessCpu.h"
#include "support/KeyCountSystem.h"
#include "support/StreamKeyboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <thread>
#include <time.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

QString binary(const QString& name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

// A backend host: started, installed, then asked for its count.
class Host final {
    Q_DISABLE_COPY_MOVE(Host)

public:
    Host(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binary(u"bench_key_backend_host"_s), arguments);
        if (!m_process.waitForReadyRead(30000) || m_process.readLine().trimmed() != "ready")
            qFatal("the %s host did not start", qPrintable(arguments.value(0)));
    }
    ~Host()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    qint64 pid() const { return m_process.processId(); }
    quint64 counted()
    {
        m_process.write("?\n");
        if (!m_process.waitForReadyRead(5000))
            qFatal("a host did not answer");
        return m_process.readLine().trimmed().toULongLong();
    }

private:
    QProcess m_process;
};

struct Sample {
    double ns = 0;
    long wakeups = 0;
};

Sample sample(const QList<qint64>& pids)
{
    Sample total;
    for (const qint64 pid : pids) {
        total.ns += processRunNanoseconds(pid);
        total.wakeups += processVoluntarySwitches(pid);
    }
    return total;
}

Sample since(const Sample& before, const QList<qint64>& pids)
{
    const Sample now = sample(pids);
    return { now.ns - before.ns, now.wakeups - before.wakeups };
}

std::vector<input_event> report(unsigned short code, int value)
{
    input_event scan {};
    scan.type = EV_MSC;
    scan.code = MSC_SCAN;
    scan.value = 0x70004 + code;
    input_event sync {};
    sync.type = EV_SYN;
    sync.code = SYN_REPORT;
    return { scan, keyEvent(code, value), sync };
}

void sleepUntil(timespec& at, std::chrono::nanoseconds step)
{
    at.tv_nsec += long(step.count());
    at.tv_sec += at.tv_nsec / 1000000000L;
    at.tv_nsec %= 1000000000L;
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

struct Paths {
    Host& direct;
    Host& backend;
    qint64 service;
    StreamKeyboard& directKeyboard;
    StreamKeyboard& serviceKeyboard;
};

// Presses and releases keys spacing apart, each report written to both
// keyboards at once, and prints what each path spent on them.
void typeAndMeasure(Paths& paths, const QString& name, int keys, std::chrono::milliseconds spacing)
{
    const QList<qint64> direct { paths.direct.pid() };
    const QList<qint64> servicePath { paths.service, paths.backend.pid() };
    const quint64 directBefore = paths.direct.counted();
    const quint64 backendBefore = paths.backend.counted();
    const Sample directStart = sample(direct);
    const Sample serviceStart = sample(servicePath);
    const Sample daemonStart = sample({ paths.service });
    timespec at {};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    for (int i = 0; i < keys; ++i) {
        const auto code = static_cast<unsigned short>(KEY_Q + i % 10); // a row of letters
        for (const int value : { 1, 0 }) {
            const std::vector<input_event> events = report(code, value);
            paths.directKeyboard.write(events);
            paths.serviceKeyboard.write(events);
            sleepUntil(at, spacing / 2);
        }
    }
    std::this_thread::sleep_for(300ms); // the last batch goes out
    const Sample directCost = since(directStart, direct);
    const Sample serviceCost = since(serviceStart, servicePath);
    const Sample daemonCost = since(daemonStart, { paths.service });
    const quint64 directCounted = paths.direct.counted() - directBefore;
    const quint64 backendCounted = paths.backend.counted() - backendBefore;

    const auto perKey = [keys](double total) { return total / keys; };
    out << name << u": "_s << keys << u" keys "_s << spacing.count() << u" ms apart; counted "_s
        << directCounted << u" direct, "_s << backendCounted << u" through the service\n"_s;
    out << u"  CPU per key-down:  direct "_s << QString::number(perKey(directCost.ns) / 1e3, 'f', 1)
        << u" µs, service path "_s << QString::number(perKey(serviceCost.ns) / 1e3, 'f', 1)
        << u" µs (service "_s << QString::number(perKey(daemonCost.ns) / 1e3, 'f', 1)
        << u" + backend "_s << QString::number(perKey(serviceCost.ns - daemonCost.ns) / 1e3, 'f', 1)
        << u"), ratio "_s << QString::number(serviceCost.ns / directCost.ns, 'f', 2) << u'\n';
    out << u"  wakeups per key-down: direct "_s
        << QString::number(double(directCost.wakeups) / keys, 'f', 2) << u", service path "_s
        << QString::number(double(serviceCost.wakeups) / keys, 'f', 2) << u" (service "_s
        << QString::number(double(daemonCost.wakeups) / keys, 'f', 2) << u")\n"_s;
    out.flush();
    if (directCounted != quint64(keys) || backendCounted != quint64(keys))
        out << u"  NOT EXACT\n"_s;
}

void measureQuiet(Paths& paths, std::chrono::seconds quiet)
{
    const Sample daemonStart = sample({ paths.service });
    const Sample backendStart = sample({ paths.backend.pid() });
    const Sample directStart = sample({ paths.direct.pid() });
    std::this_thread::sleep_for(quiet);
    out << u"quiet for "_s << quiet.count() << u" s: wakeups: service "_s
        << since(daemonStart, { paths.service }).wakeups << u", service backend "_s
        << since(backendStart, { paths.backend.pid() }).wakeups << u", direct backend "_s
        << since(directStart, { paths.direct.pid() }).wakeups << u'\n';
}

} // namespace

int main(int argc, char* argv[])
{
    // Where the shipped bus files and the service's build are.
    qputenv("TALLYRA_SOURCE_DIR", TALLYRA_SOURCE_DIR);
    qputenv("TALLYRA_BINARY_DIR", TALLYRA_BINARY_DIR);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption fast(
        u"fast"_s, u"Keys 10 ms apart (default 2000)."_s, u"n"_s, u"2000"_s);
    const QCommandLineOption typing(
        u"typing"_s, u"Keys 150 ms apart (default 200)."_s, u"n"_s, u"200"_s);
    const QCommandLineOption quiet(
        u"quiet"_s, u"Seconds without keys (default 10)."_s, u"s"_s, u"10"_s);
    parser.addOptions({ fast, typing, quiet });
    parser.addHelpOption();
    parser.process(app);

    KeyCountSystem system;
    QTemporaryDir directDevices;
    StreamKeyboard directKeyboard(directDevices.path(), u"seat0"_s, u"event0"_s);
    StreamKeyboard serviceKeyboard(system.streams.path(), u"seat0"_s, u"event0"_s);

    QProcessEnvironment preloaded = QProcessEnvironment::systemEnvironment();
    preloaded.insert(u"LD_PRELOAD"_s, binary(u"libbench_evdev_fifo_shim.so"_s));
    Host direct({ u"evdev"_s, directDevices.path() + u"/seat0"_s }, preloaded);
    Host backend({ u"service"_s }, QProcessEnvironment::systemEnvironment());
    const qint64 service = system.servicePid();
    if (service == 0)
        qFatal("the key count service does not run");
    Paths paths { direct, backend, service, directKeyboard, serviceKeyboard };

    typeAndMeasure(paths, u"fast"_s, parser.value(fast).toInt(), 10ms);
    typeAndMeasure(paths, u"typing"_s, parser.value(typing).toInt(), 150ms);
    measureQuiet(paths, std::chrono::seconds(parser.value(quiet).toInt()));
    return 0;
}
