// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QWidget;

// What a user reads in a view, top to bottom: one entry per label, button
// ("[Title]") or divider ("---"); the items of a horizontal row joined by
// " | ", each painted record row as "day | count". Hidden parts are left out.
QStringList viewTexts(const QWidget* view);
