// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessCpu.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Turns text from /proc into running totals for a process, either from its own stat file or by
// summing a file of each thread that threadFiles() collects. A cost over a period is the
// difference between two readings. The sums cover the threads listed at that moment, so one that
// ends between readings takes its share away.
double processCpuSeconds(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString stat = QString::fromLatin1(file.readAll());
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    // The list starts at the third field of stat, the state, so indexes 11 and 12 are fields 14
    // and 15. With 100 ticks a second, 150 and 50 make 2 seconds.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

namespace {

// The contents of /proc/<pid>/task/<thread>/<file> of each thread.
QList<QByteArray> threadFiles(qint64 pid, const QString& file)
{
    QList<QByteArray> contents;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + thread + u'/' + file);
        // A thread can end between the listing and the open; it is then left out.
        if (status.open(QIODevice::ReadOnly))
            contents.append(status.readAll());
    }
    return contents;
}

} // namespace

long processVoluntarySwitches(qint64 pid)
{
    const QList<QByteArray> threads = threadFiles(pid, u"status"_s);
    if (threads.isEmpty())
        return -1;
    long total = 0;
    for (const QByteArray& status : threads) {
        for (const QByteArray& line : status.split('\n')) {
            // Matching from the line's start keeps out nonvoluntary_ctxt_switches, which contains
            // the same words.
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

double processRunNanoseconds(qint64 pid)
{
    const QList<QByteArray> threads = threadFiles(pid, u"schedstat"_s);
    if (threads.isEmpty())
        return -1;
    double total = 0;
    // The first number in schedstat is the time spent on a CPU; the others are not needed.
    for (const QByteArray& schedstat : threads)
        total += schedstat.split(' ').value(0).toDouble();
    return total;
}
