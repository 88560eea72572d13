// SPDX-License-Identifier: GPL-3.0-or-later
// The key count service: counts key-downs of the machine's keyboards and
// hands the counts, never the keys, to the user in front of the seat.
#include "keycountd/KeyCountService.h"
#include "keycountd/Keyboards.h"
#include "keycountd/SeatSessions.h"
#include "keycountd/ServiceLog.h"
#include "keycountd/TerminationSignals.h"
#include "platform/linux/KeyCountNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The help text of --idle-exit spells this default out as 60, so the two have to change together.
constexpr auto DefaultIdleExit = 60s;

} // namespace

// Exits with 2 for a bad option value, 1 when the system bus or the service name cannot be had,
// and 0 after a stop through quit().
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tallyra-keycountd"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLYRA_VERSION));
    qSetMessagePattern(u"%{message}"_s); // the journal adds time and name

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Counts key-downs for the user in front of the seat."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption streams(u"stream-directory"_s,
        u"Read keyboards from <seat>/event* FIFOs of raw input events in <dir> instead of udev "
        u"(for tests)."_s,
        u"dir"_s);
    const QCommandLineOption idle(
        u"idle-exit"_s, u"Exit after <seconds> without a subscriber (default 60)."_s, u"seconds"_s);
    parser.addOptions({ streams, idle });
    // Ends the process itself for --help, --version and unknown options, so nothing below runs
    // then.
    parser.process(app);

    bool idleOk = true;
    const int idleSeconds
        = parser.isSet(idle) ? parser.value(idle).toInt(&idleOk) : int(DefaultIdleExit.count());
    // For example, 90 and 0 are accepted, while "abc" and "1.5" fail in toInt() and clear idleOk.
    if (!idleOk || idleSeconds < 0) {
        qCCritical(lcKeyCount, "--idle-exit takes a number of seconds");
        return 2;
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCCritical(lcKeyCount, "No system bus: %s", qPrintable(bus.lastError().message()));
        return 1;
    }

    Keyboards keyboards(parser.value(streams));
    SeatSessions seats(bus);
    // Declared after keyboards and seats, whose addresses it takes, so that it is destroyed before
    // them.
    KeyCountService service(bus, &keyboards, &seats, std::chrono::seconds(idleSeconds));
    keyboards.start();
    QStringList watched = keyboards.seats();
    // seat0 is watched even when no keyboard is attached to it at startup.
    if (!watched.contains(u"seat0"_s))
        watched.append(u"seat0"_s);
    for (const QString& seat : std::as_const(watched))
        seats.watch(seat);

    // The object is exported before the name is claimed, so a client that sees the name already
    // finds the object behind it.
    bus.registerObject(KeyCountNames::path, &service, QDBusConnection::ExportAllSlots);
    // Without queueing, a second instance gets its refusal at once and exits instead of waiting
    // for the name.
    if (bus.interface()->registerService(
            KeyCountNames::service, QDBusConnectionInterface::DontQueueService)
        != QDBusConnectionInterface::ServiceRegistered) {
        qCCritical(lcKeyCount, "Cannot own %s on the system bus: %s",
            qPrintable(QString(KeyCountNames::service)), qPrintable(bus.lastError().message()));
        return 1;
    }
    qCInfo(lcKeyCount, "Serving key counts as %s", qPrintable(QString(KeyCountNames::service)));
    service.awaitSubscribers();

    // Both ways of stopping come through here. The flush has to precede quit(), which ends the
    // event loop. Capturing service by reference holds because it outlives exec().
    const auto stop = [&service] {
        service.flush();
        QCoreApplication::quit();
    };
    QObject::connect(&service, &KeyCountService::idle, &app, [stop] {
        qCInfo(lcKeyCount, "No subscriber for a while; exiting");
        stop();
    });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminated, &app, [stop] {
        qCInfo(lcKeyCount, "Stopping");
        stop();
    });
    return QCoreApplication::exec();
}
