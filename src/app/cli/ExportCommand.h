// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "tallyra export [--format csv|json] [--from DATE] [--to DATE]": the local
// records, one per device and UTC day, for spreadsheets and scripts.
namespace ExportCommand {

struct Options {
    enum class Format { csv, json };
    Format format = Format::csv;
    QString from; // yyyy-MM-dd, inclusive; empty: no bound
    QString to;
};

QStringList usageLines();

// The options the words after "export" give; none after printing the reason
// (or, for --help, the usage).
std::optional<Options> parse(const QStringList& words);

// The records within the dates, by date key and then device id.
QList<TypingRecord> select(QList<TypingRecord> records, const Options& options);
QByteArray csv(const QList<TypingRecord>& records);
QByteArray json(const QList<TypingRecord>& records);

} // namespace ExportCommand
