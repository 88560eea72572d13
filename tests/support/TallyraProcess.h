// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// The real tallyra binary as end-to-end tests run it, and what they read
// back: today's stored count, screenshots kept as test artefacts.

QString tallyraPath();

// Runs a program to its end; its exit code in status (-1 if it crashed).
QByteArray runProgram(const QString& program, const QStringList& arguments, int* status = nullptr);

// Stores a record of today with count, as an earlier run leaves it; whether
// the command stored it.
[[nodiscard]] bool storeTodayCount(qint64 count);
void deleteTodayCount();
// Today's stored count; -1 when there is none.
qint64 storedTodayCount();

// Types count x keys with xdotool, 30 ms apart; whether xdotool did.
[[nodiscard]] bool typeKeys(int count);

// A file under build/<preset>/test-artifacts/.
QString artifactPath(const QString& name);

// A screenshot of the whole display, or of its top rows, kept under name.
QImage screenshot(const QString& name, int topRows = 0);

// Pixels that differ between two pictures of the same size.
int differentPixels(const QImage& a, const QImage& b);
// The smallest rectangle that holds every pixel that differs; empty when none does.
QRect changedArea(const QImage& a, const QImage& b);

struct TallyraProcess {
    QProcess process;

    // desktop, when given, is the XDG_CURRENT_DESKTOP it runs in. Whether it
    // started.
    [[nodiscard]] bool start(const QStringList& arguments = {}, const QString& desktop = {});
    [[nodiscard]] bool start(const QStringList& arguments, const QProcessEnvironment& environment);
    // SIGTERM and the exit code; -2 when it did not end, -1 when it crashed.
    int stop();
    ~TallyraProcess();
};
