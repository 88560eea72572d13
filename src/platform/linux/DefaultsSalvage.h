// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Reading what is left in a damaged store file, so that one bad page does not
// take every other record and setting with it.
namespace DefaultsSalvage {

struct Row {
    QString key;
    QString type;
    QVariant stored;
};

struct Result {
    QList<Row> rows;
    // Rows known to exist that could not be read.
    qsizetype lost = 0;
    // False when not even the list of rows could be read.
    bool readable = false;
};

// Every row of the store file at path that can still be read, row by row.
// Works on a copy, so the file (and its journal) stay exactly as they are.
Result readRows(const QString& path);

} // namespace DefaultsSalvage
