// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// One run of the real tallyra binary to its end.
struct TallyraRun {
    int exitCode = -1; // -1: it did not end normally within 30 s
    QByteArray out;
    QByteArray err;
};

TallyraRun runTallyra(const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
