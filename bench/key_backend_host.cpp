// SPDX-License-Identifier: GPL-3.0-or-later
// One of Tallyra's key event backends alone in a process, counting the
// key-downs it is handed: "evdev <directory>" reads the keyboards there
// directly, "service" subscribes to the key count service. Says "ready" once
// installed; each line on stdin is answered with the count so far.
#include "platform/linux/EvdevKeyEventMonitor.h"
#include "platform/linux/ServiceKeyEventMonitor.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<KeyEventMonitor> monitor;
    if (arguments.value(1) == u"evdev"_s && arguments.size() == 3)
        monitor = std::make_unique<EvdevKeyEventMonitor>(arguments.at(2));
    else if (arguments.value(1) == u"service"_s)
        monitor = std::make_unique<ServiceKeyEventMonitor>();
    else
        qFatal("usage: key_backend_host evdev <directory> | service");

    quint64 counted = 0;
    if (!monitor->install([&counted] { ++counted; }))
        qFatal("the backend sees no key-downs");
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier asked(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&asked, &QSocketNotifier::activated, &app, [&counted] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0)
            QCoreApplication::quit();
        std::printf("%llu\n", static_cast<unsigned long long>(counted));
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
