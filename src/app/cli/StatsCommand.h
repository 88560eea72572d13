// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "tallyra stats [--json]": today's count, the last 7 and 30 days and
// today's hours, summed over every device in the local store.
namespace StatsCommand {

struct Period {
    int days = 0;
    qint64 total = 0;
    double dailyAverage = 0;
};

struct Stats {
    QString today; // the UTC date key of today
    qint64 todayCount = 0;
    Period last7;
    Period last30;
    QList<qint64> todayHours; // 24 local hours
};

QStringList usageLines();

// Whether "--json" was asked for; none (after the usage on stderr) for
// anything else.
std::optional<bool> parse(const QStringList& words);

Stats compute(const QList<TypingRecord>& records, const QDateTime& now);
QString text(const Stats& stats);
QByteArray json(const Stats& stats);

} // namespace StatsCommand
