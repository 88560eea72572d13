// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessCpu.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

using namespace Qt::StringLiterals;

double processCpuSeconds(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString stat = QString::fromLatin1(file.readAll());
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    return ticks / double(::sysconf(_SC_CLK_TCK));
}
