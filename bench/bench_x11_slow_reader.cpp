// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the X11 monitor keeps every key-down when it counts more slowly
// than xdotool types: rounds of keys at xdotool's full speed, counted by the
// monitor with a handler that takes a set time per key-down and by two bare
// RECORD clients on threads of their own. A round where the monitor falls
// short types one more key and prints how far it moved the monitor's count
// (2: a key-down had been held back, 1: it was lost). A monitor that reads
// too slowly lost one in about one round of ten at 120-240 us per key-down.
// Not a timed test: nothing here fails, the printout is the result.
//
// Run:   build/default/bench/bench_x11_slow_reader [--keys N] [--rounds N] [--handler-us N]
// It starts a private Xvfb and needs Xvfb and xdotool.
#include "BareRecordClient.h"
#include "platform/linux/X11KeyEventMonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void busyFor(std::chrono::microseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) { }
}

// Waits until count stops moving for quiet, or has reached target.
void settle(const quint64& count, quint64 target, std::chrono::milliseconds quiet)
{
    quint64 last = count;
    QDeadlineTimer still(quiet);
    while (count < target && !still.hasExpired()) {
        spinUntil([] { return false; }, 100ms);
        if (count != last) {
            last = count;
            still.setRemainingTime(quiet);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    long keys = 10000;
    int rounds = 20;
    long handlerUs = 150;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        if (option == "--keys")
            keys = atol(argv[i + 1]);
        else if (option == "--rounds")
            rounds = atoi(argv[i + 1]);
        else if (option == "--handler-us")
            handlerUs = atol(argv[i + 1]);
    }
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s,
            u"-noreset"_s });
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000))
        qFatal("cannot start Xvfb");
    qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    QCoreApplication app(argc, argv);

    X11KeyEventMonitor monitor;
    quint64 count = 0;
    const auto handler = [&count, handlerUs] {
        ++count;
        busyFor(std::chrono::microseconds(handlerUs));
    };
    const auto token = monitor.install(handler);
    if (!token)
        qFatal("the monitor cannot count on this display");
    QString text;
    for (long i = 0; i < keys; ++i)
        text += QChar(char16_t(u'a' + i % 26));

    int shortRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        const quint64 before = count;
        std::vector<std::future<long>> bare;
        for (int client = 0; client < 2; ++client) {
            std::promise<void> recording;
            auto ready = recording.get_future();
            bare.push_back(
                std::async(std::launch::async, [&keys, recording = std::move(recording)]() mutable {
                    BareRecordClient bareClient;
                    recording.set_value();
                    return bareClient.count(keys, 5s);
                }));
            ready.wait();
        }
        QProcess typist;
        typist.start(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"0"_s, text });
        spinUntil([&typist] { return typist.state() == QProcess::NotRunning; }, 3600s);
        spinUntil(
            [&bare] {
                return std::all_of(bare.begin(), bare.end(), [](const std::future<long>& counted) {
                    return counted.wait_for(0s) == std::future_status::ready;
                });
            },
            60s);
        settle(count, before + quint64(keys), 3s);
        const quint64 counted = count - before;
        out << "round " << round << ": monitor " << counted;
        for (auto& client : bare)
            out << ", bare " << client.get();
        if (counted < quint64(keys)) {
            ++shortRounds;
            const quint64 at = count;
            QProcess::execute(u"xdotool"_s, { u"key"_s, u"z"_s });
            settle(count, at + 2, 2s);
            out << "; one more key raised the monitor's count by " << (count - at);
        }
        out << Qt::endl;
    }
    out << shortRounds << " of " << rounds << " rounds short (" << keys << " keys, handler "
        << handlerUs << " us per key-down)" << Qt::endl;
    // Its connections close before the display goes.
    monitor.remove(*token);
    xvfb.terminate();
    xvfb.waitForFinished();
    return 0;
}
