// SPDX-License-Identifier: GPL-3.0-or-later
// CPU cost of counting key-downs through the X11 RECORD capture path, against
// a bare RECORD client measured in the same run, and the idle check: no
// wakeups while no key is typed.
//
// Run:   build/default/bench/bench_capture
// It starts a private Xvfb (never types into your own session) and needs
// Xvfb and xdotool. Each iteration types 10,000 keys with xdotool; the
// reported time is the CPU time (user + system) this process spent counting
// them, per 10,000 keys. At the end it prints the ratio of the two medians
// (aim: at most 2). BM_IdleWakeups reports the voluntary context switches
// over three idle seconds with and without the monitor (aim: the same, the
// one wakeup being the timer that ends the wait).

#include "platform/linux/X11KeyEventMonitor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int keysPerIteration = 10000;

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds
        = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long voluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

pid_t spawn(std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_capture: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    return pid;
}

// Types keysPerIteration letters into the private display.
pid_t startTyping()
{
    std::string text;
    for (int i = 0; i < keysPerIteration; ++i)
        text += char('a' + i % 26);
    return spawn({ "xdotool", "type", "--delay", "0", text });
}

bool finishTyping(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t xvfbPid = 0;

void startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Without -noreset the server resets when its last client leaves and
    // drops a connection made in that moment: the monitor, opened right after
    // the bare client closed, would find no display.
    xvfbPid = spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                        "-nolisten", "tcp", "-noreset" },
        &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[32] = {};
    const ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) {
        std::fprintf(stderr, "bench_capture: Xvfb did not start\n");
        std::exit(1);
    }
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    std::atexit([] {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
    });
}

std::vector<double> bareTimes;
std::vector<double> captureTimes;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The least a RECORD client must do: a blocking poll on the data
// connection, processing replies until none are left, a count per KeyPress.
void BM_BareRecordClient(benchmark::State& state)
{
    Display* control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control, False);
    long count = 0;
    XRecordEnableContextAsync(
        data, context,
        [](XPointer closure, XRecordInterceptData* recorded) {
            if (recorded->category == XRecordFromServer && (recorded->data[0] & 0x7f) == KeyPress)
                ++*reinterpret_cast<long*>(closure);
            XRecordFreeData(recorded);
        },
        reinterpret_cast<XPointer>(&count));
    XFlush(data);

    for (auto _ : state) {
        count = 0;
        const double start = cpuSeconds();
        const pid_t typist = startTyping();
        while (count < keysPerIteration) {
            pollfd fd { ConnectionNumber(data), POLLIN, 0 };
            if (poll(&fd, 1, 30000) <= 0)
                break;
            long before = 0;
            do {
                before = count;
                XRecordProcessReplies(data);
            } while (count != before);
        }
        const double spent = cpuSeconds() - start;
        if (!finishTyping(typist) || count != keysPerIteration) {
            state.SkipWithError("not every key-down arrived");
            break;
        }
        state.SetIterationTime(spent);
        bareTimes.push_back(spent);
    }
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XSync(control, False);
    XCloseDisplay(data);
    XCloseDisplay(control);
}

// Ours: the monitor on a Qt event loop with one handler installed.
void BM_TallyraCapture(benchmark::State& state)
{
    X11KeyEventMonitor monitor;
    long count = 0;
    QEventLoop loop;
    const auto token = monitor.install([&count, &loop] {
        if (++count == keysPerIteration)
            loop.quit();
    });
    if (!token) {
        state.SkipWithError("the monitor did not start");
        return;
    }
    // One timer, restarted: a one-shot left over from an earlier iteration
    // would end a later one early.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.setInterval(30000);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        count = 0;
        const double start = cpuSeconds();
        const pid_t typist = startTyping();
        giveUp.start();
        loop.exec();
        giveUp.stop();
        const double spent = cpuSeconds() - start;
        if (!finishTyping(typist) || count != keysPerIteration) {
            state.SkipWithError("not every key-down arrived");
            break;
        }
        state.SetIterationTime(spent);
        captureTimes.push_back(spent);
    }
    monitor.remove(*token);
}

// Voluntary context switches over idle seconds, with and without the monitor.
void BM_IdleWakeups(benchmark::State& state)
{
    X11KeyEventMonitor monitor;
    long calls = 0;
    std::optional<KeyEventMonitor::Token> token;
    if (state.range(0) == 1)
        token = monitor.install([&calls] { ++calls; });
    for (auto _ : state) {
        QEventLoop loop;
        const long before = voluntarySwitches();
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["switches_in_3s"] = double(voluntarySwitches() - before);
    }
    state.counters["handler_calls"] = double(calls);
    if (token)
        monitor.remove(*token);
}

BENCHMARK(BM_BareRecordClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TallyraCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleWakeups)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("monitor")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    startXvfb();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double bare = median(bareTimes);
    const double ours = median(captureTimes);
    if (bare > 0 && ours > 0) {
        std::printf(
            "CPU per %d keys: bare RECORD client %.1f ms, ours %.1f ms, ratio %.2f (aim <= 2)\n",
            keysPerIteration, bare * 1e3, ours * 1e3, ours / bare);
    }
    return 0;
}
