// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ExportCommand.h"

#include "app/cli/CommandOutput.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace ExportCommand {
namespace {

// Turns typing records into CSV or JSON. parse checks the words after "export" and yields Options,
// or none once it has printed the reason or the usage. select then narrows and orders the records
// by those options, and csv or json renders the list it receives. Neither renderer filters or
// sorts, so select has to run before them. Date bounds stay strings from parse to select, where an
// empty one means no bound.
bool isDate(const QString& text)
{
    // The length test refuses text that goes on after the date, such as 2024-03-01T10:00, which
    // ISO parsing alone may accept.
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

// A text field of the CSV: quoted when it holds a separator, quote or line
// break. A spreadsheet runs text that begins like a formula, so such text is
// marked as text with a leading apostrophe; the numbers are written apart.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    static constexpr std::string_view formulaStart = "=+-@\t\r";
    if (!bytes.isEmpty() && formulaStart.find(bytes.front()) != std::string_view::npos)
        bytes.prepend('\'');
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n')
        && !bytes.contains('\r'))
        return bytes;
    // The apostrophe is already in place, so it ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1". Inner quotes are doubled so that they do not end the field.
    return '"' + bytes.replace('"', "\"\"") + '"';
}

qint64 hour(const TypingRecord& record, int index)
{
    // A record with fewer hours than a full day reads as 0 for the rest, which keeps every row
    // equally long.
    return record.hourlyCounts().value(index, 0);
}

std::optional<Options> fail(const QString& message)
{
    CommandOutput::usageError(message, usageLines());
    return std::nullopt;
}

} // namespace

QStringList usageLines()
{
    return { u"tallyra export [--format csv|json] [--from YYYY-MM-DD] [--to YYYY-MM-DD]"_s };
}

std::optional<Options> parse(const QStringList& words)
{
    Options options;
    // Options given so far are listed apart because the format has a default: its value cannot
    // show whether --format was already used.
    QStringList given;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& option = words[i];
        // Words are judged from left to right, so a faulty word before --help is reported instead
        // of the usage.
        if (option == u"--help") {
            CommandOutput::out(CommandOutput::usage(usageLines()));
            return std::nullopt;
        }
        if (option != u"--format" && option != u"--from" && option != u"--to")
            return fail(u"unknown use of export: "_s + option);
        if (given.contains(option))
            return fail(option + u" is given twice"_s);
        given << option;
        if (i + 1 >= words.size())
            return fail(option + u" needs a value"_s);
        // Taking the value moves i as well: an option at 0 uses word 1, and the loop goes on at
        // word 2.
        const QString& value = words[++i];
        if (option == u"--format") {
            if (value != u"csv" && value != u"json")
                return fail(u"unknown export format "_s + value);
            options.format = value == u"csv" ? Options::Format::csv : Options::Format::json;
        } else if (!isDate(value)) {
            return fail(option + u" takes a date as YYYY-MM-DD, not "_s + value);
        } else {
            (option == u"--from" ? options.from : options.to) = value;
        }
    }
    // Equal bounds pass and select a single day.
    if (!options.from.isEmpty() && !options.to.isEmpty() && options.from > options.to)
        return fail(u"--from "_s + options.from + u" is after --to "_s + options.to);
    return options;
}

QList<TypingRecord> select(QList<TypingRecord> records, const Options& options)
{
    // Date keys are yyyy-MM-dd, so text order is date order.
    records.removeIf([&options](const TypingRecord& record) {
        const QString key = record.dateKey();
        return (!options.from.isEmpty() && key < options.from)
            || (!options.to.isEmpty() && key > options.to);
    });
    // The device id decides only between records of the same date; records equal in both keep the
    // order they came in.
    std::stable_sort(
        records.begin(), records.end(), [](const TypingRecord& a, const TypingRecord& b) {
            return std::pair(a.dateKey(), a.deviceId()) < std::pair(b.dateKey(), b.deviceId());
        });
    return records;
}

QByteArray csv(const QList<TypingRecord>& records)
{
    QByteArray out = "date,deviceId,deviceName,dailyCount";
    // The header and the rows loop to the same limit, so columns match. Padding to two digits
    // makes hour 7 "h07".
    for (int h = 0; h < TypingRecord::hoursPerDay; ++h)
        out += ",h" + QByteArray::number(h).rightJustified(2, '0');
    out += "\r\n";
    for (const TypingRecord& record : records) {
        out += field(record.dateKey()) + ',' + field(record.deviceId()) + ','
            + field(record.deviceInfo().name) + ',' + QByteArray::number(record.dailyCount());
        for (int h = 0; h < TypingRecord::hoursPerDay; ++h)
            out += ',' + QByteArray::number(hour(record, h));
        out += "\r\n";
    }
    return out;
}

QByteArray json(const QList<TypingRecord>& records)
{
    QJsonArray rows;
    for (const TypingRecord& record : records) {
        QJsonArray hours;
        for (int h = 0; h < TypingRecord::hoursPerDay; ++h)
            hours.append(hour(record, h));
        // Names go out as they are: the apostrophe and quoting of the CSV fields do not apply
        // here.
        rows.append(QJsonObject { { u"date"_s, record.dateKey() },
            { u"deviceId"_s, record.deviceId() }, { u"deviceName"_s, record.deviceInfo().name },
            { u"dailyCount"_s, record.dailyCount() }, { u"hourlyCounts"_s, hours } });
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

} // namespace ExportCommand
