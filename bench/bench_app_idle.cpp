// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory, threads, idle CPU and time to the panel of the running
// application, next to a bare QSystemTrayIcon program, each docked in trayer
// on a private Xvfb with a private session bus and a temporary home.
#include "ProcessCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sets up a private desktop, starts two programs on it one at a time, and prints a table of what
// each costs while idle. main() grows one environment step by step: the display number and bus
// address come from the services' first output lines, so each service has to be up before the next
// process that needs it. docked() watches the tray's window tree to time each start; after the
// idle wait the /proc readers fill each program's Sample, and CPU time is the difference between
// two later readings.
QTextStream out(stdout);

// Resident and proportional KiB of one kind of mapping in /proc/<pid>/smaps.
struct MappingSize {
    QString name;
    qint64 rssKiB = 0;
    qint64 pssKiB = 0;
};

// One program's row in the table. startupMs stays -1 when the program was not seen in the tray in
// time; cpuSeconds covers the measuring period alone, not the start or the idle wait.
struct Sample {
    QString name;
    qint64 startupMs = -1;
    qint64 rssKiB = 0;
    qint64 pssKiB = 0;
    int threads = 0;
    double cpuSeconds = 0;
    std::vector<MappingSize> mappings;
};

// The caller owns the returned process and has to delete it. A failed start ends the benchmark
// through qFatal(), so the result is never null.
QProcess* startService(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    if (!process->waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    return process;
}

// Waits in up to 100 steps of 100 ms, about 10 s, for a complete line. waitForReadyRead() does the
// reading itself, so no event loop is needed; the result is empty if nothing arrives.
QString firstLine(QProcess* process)
{
    for (int i = 0; i < 100 && !process->canReadLine(); ++i)
        process->waitForReadyRead(100);
    return QString::fromUtf8(process->readLine()).trimmed();
}

// The number captured by `pattern` in the first matching line of
// /proc/<pid>/<file>; -1 without one.
qint64 procNumber(qint64 pid, const QString& file, const QString& pattern)
{
    QFile proc(u"/proc/%1/%2"_s.arg(pid).arg(file));
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    // Multiline matching lets ^ in a pattern match at the start of any line, not just at the start
    // of the file.
    const auto match = QRegularExpression(pattern, QRegularExpression::MultilineOption)
                           .match(QString::fromLatin1(proc.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// For "Rss" the pattern becomes ^Rss:\s+(\d+) kB, so a line "Rss:    5120 kB" gives 5120. The
// colon right after the name keeps "Pss" from matching longer names such as "Pss_Anon".
qint64 smapsValue(qint64 pid, const QString& field)
{
    return procNumber(pid, u"smaps_rollup"_s, u"^"_s + field + uR"(:\s+(\d+) kB)"_s);
}

// What a mapping's pages are counted as: its file's name, with its writable
// and read-only data apart from its code, or the kind of anonymous memory.
QString mappingKind(const QString& header)
{
    // A header holds the address range, permissions, offset, device and inode, then a path if
    // there is one; five fields therefore mean unnamed memory.
    const QStringList fields = header.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 6)
        return u"[anonymous]"_s;
    // Splitting also cut any spaces inside the path, so its pieces are joined again.
    const QString path = fields.mid(5).join(u' ');
    // Names such as [heap] and [stack] are not files and serve as their own kind.
    if (!path.startsWith(u'/'))
        return path;
    const QString permissions = fields[1];
    const QString part = permissions.contains(u'x') ? QString()
        : permissions.contains(u'w')                ? u" (rw)"_s
                                                    : u" (ro)"_s;
    // Only the last path component is kept: /usr/lib/libc.so.6 mapped r-xp becomes "libc.so.6",
    // and mapped r--p "libc.so.6 (ro)". Files of the same name in different directories are summed
    // together.
    return path.section(u'/', -1) + part;
}

// The mappings of /proc/<pid>/smaps summed by kind, largest resident first.
std::vector<MappingSize> mappingSizes(qint64 pid)
{
    QFile smaps(u"/proc/%1/smaps"_s.arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, MappingSize> byKind;
    // Only a header starts with a lowercase hexadecimal range; the size lines after it belong to
    // its kind until the next header.
    static const QRegularExpression header(uR"(^[0-9a-f]+-[0-9a-f]+ )"_s);
    static const QRegularExpression size(uR"(^(Rss|Pss):\s+(\d+) kB)"_s);
    QString kind;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (header.match(line).hasMatch()) {
            kind = mappingKind(line);
            byKind[kind].name = kind;
            continue;
        }
        const auto match = size.match(line);
        if (!match.hasMatch())
            continue;
        (match.captured(1) == "Rss"_L1 ? byKind[kind].rssKiB : byKind[kind].pssKiB)
            += match.captured(2).toLongLong();
    }
    std::vector<MappingSize> sizes(byKind.cbegin(), byKind.cend());
    std::sort(sizes.begin(), sizes.end(),
        [](const MappingSize& a, const MappingSize& b) { return a.rssKiB > b.rssKiB; });
    return sizes;
}

int threadCount(qint64 pid)
{
    return int(procNumber(pid, u"status"_s, uR"(^Threads:\s+(\d+))"_s));
}

// trayer's panel window as xwininfo lists it with its children; empty before it exists.
QByteArray panelTree(const QProcessEnvironment& env)
{
    QProcess xwininfo;
    xwininfo.setProcessEnvironment(env);
    xwininfo.start(u"xwininfo"_s, { u"-name"_s, u"panel"_s, u"-tree"_s });
    xwininfo.waitForFinished();
    return xwininfo.exitCode() == 0 ? xwininfo.readAllStandardOutput() : QByteArray();
}

bool docked(const QString& windowClass, const QProcessEnvironment& env)
{
    // xwininfo prints a window's instance and class names as ("instance" "class"). The pattern
    // includes the opening bracket, the closing quote and the space, so it matches a whole
    // instance name and not the beginning of a longer one.
    return panelTree(env).contains(u"(\"%1\" "_s.arg(windowClass).toUtf8());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int idleSeconds = 10;
    int measureSeconds = 60;
    int mappingRows = 0;
    const QStringList args = application.arguments();
    // Options are read in pairs of name and value, so a last option without a value is ignored,
    // and so is a pair with an unknown name.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--idle-seconds"_L1)
            idleSeconds = args[i + 1].toInt();
        else if (args[i] == "--cpu-seconds"_L1)
            measureSeconds = args[i + 1].toInt();
        else if (args[i] == "--mappings"_L1)
            mappingRows = args[i + 1].toInt();
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString tallyra = QDir(here).absoluteFilePath(u"../src/app/tallyra"_s);

    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these removals the programs could reach the display, bus or session manager of the
    // desktop the benchmark is started from.
    for (const char* name :
        { "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER" })
        env.remove(QString::fromLatin1(name));
    const QString home = root.filePath(u"home"_s);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"run"_s));
    QDir().mkpath(home);
    QDir().mkpath(root.filePath(u"run"_s));
    // The runtime directory is meant to be accessible to its owner alone, and Qt checks its
    // permissions.
    QFile::setPermissions(
        root.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // With -displayfd 1 the server picks a free display and writes its number to standard output
    // once it is ready; "3" becomes ":3" below.
    QProcess* xvfb = startService(u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s,
            u"-noreset"_s },
        env);
    env.insert(u"DISPLAY"_s, u":"_s + firstLine(xvfb));
    QProcess* bus = startService(
        u"dbus-daemon"_s, { u"--session"_s, u"--nofork"_s, u"--print-address=1"_s }, env);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, firstLine(bus));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess* trayer = startService(u"trayer"_s,
        { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
            u"--height"_s, u"24"_s },
        env);
    // The tray has to exist before the programs start, or its own start would count towards their
    // docking time.
    for (int i = 0; i < 200 && panelTree(env).isEmpty(); ++i)
        QThread::msleep(50);
    QThread::msleep(300);

    struct Program {
        QString name;
        QString path;
        QString windowClass;
        QProcess* process = nullptr;
        Sample sample;
    };
    std::vector<Program> programs { { u"tallyra"_s, tallyra, u"tallyra"_s, nullptr, {} },
        { u"bare QSystemTrayIcon"_s, here + u"/bench_bare_tray"_s, u"bench_bare_tray"_s, nullptr,
            {} } };

    // One after the other, so neither start slows the other down.
    for (auto& program : programs) {
        QElapsedTimer clock;
        clock.start();
        program.process = startService(program.path, {}, env);
        // Gives up after 30 s. Each pass runs xwininfo and then sleeps 5 ms, so the measured time
        // is only as fine as one such pass.
        while (!docked(program.windowClass, env) && clock.elapsed() < 30000)
            QThread::msleep(5);
        program.sample.name = program.name;
        // The loop ends on docking or on the time limit, so the tray is asked once more to tell
        // them apart.
        program.sample.startupMs = docked(program.windowClass, env) ? clock.elapsed() : -1;
    }

    out << "idle " << idleSeconds << " s, then CPU over " << measureSeconds << " s..." << Qt::endl;
    QThread::sleep(idleSeconds);
    std::vector<double> cpuBefore;
    for (auto& program : programs) {
        const qint64 pid = program.process->processId();
        program.sample.rssKiB = smapsValue(pid, u"Rss"_s);
        program.sample.pssKiB = smapsValue(pid, u"Pss"_s);
        program.sample.threads = threadCount(pid);
        program.sample.mappings = mappingSizes(pid);
        // Read last, after the memory figures, and stored in the order of programs so that the
        // same index finds it again.
        cpuBefore.push_back(processCpuSeconds(pid));
    }
    // Both programs are measured over the same period, so they share whatever else the machine is
    // doing.
    QThread::sleep(measureSeconds);
    for (size_t i = 0; i < programs.size(); ++i)
        programs[i].sample.cpuSeconds
            = processCpuSeconds(programs[i].process->processId()) - cpuBefore[i];

    // A QTextStream keeps its field width until it is changed; setting it to 0 before each line
    // end keeps the newline from being padded.
    out << Qt::left << qSetFieldWidth(24) << "program" << qSetFieldWidth(12) << "docked ms"
        << "RSS KiB"
        << "PSS KiB"
        << "threads"
        << "CPU s" << qSetFieldWidth(0) << Qt::endl;
    for (const auto& program : programs) {
        const Sample& s = program.sample;
        out << qSetFieldWidth(24) << s.name << qSetFieldWidth(12) << s.startupMs << s.rssKiB
            << s.pssKiB << s.threads << QString::number(s.cpuSeconds, 'f', 2) << qSetFieldWidth(0)
            << Qt::endl;
    }
    // Where each program's resident pages are, by library and kind of anonymous memory.
    for (const auto& program : programs) {
        if (mappingRows <= 0)
            break;
        out << Qt::endl << program.name << ": RSS KiB, PSS KiB by mapping" << Qt::endl;
        const auto& mappings = program.sample.mappings;
        // The rows are already sorted by resident size, so the limit keeps the largest. The
        // conversion to size_t relies on the check above that mappingRows is positive.
        for (size_t i = 0; i < mappings.size() && i < size_t(mappingRows); ++i)
            out << "  " << qSetFieldWidth(40) << mappings[i].name << qSetFieldWidth(10)
                << mappings[i].rssKiB << mappings[i].pssKiB << qSetFieldWidth(0) << Qt::endl;
    }

    for (auto& program : programs) {
        ::kill(pid_t(program.process->processId()), SIGTERM);
        // Waiting lets the program finish with its display and bus still there, since the services
        // are stopped only afterwards.
        program.process->waitForFinished();
        delete program.process;
    }
    // Stopped in the reverse of their starting order, so the X server outlives the tray that is
    // connected to it.
    for (QProcess* service : { trayer, bus, xvfb }) {
        service->terminate();
        service->waitForFinished();
        delete service;
    }
    return 0;
}
