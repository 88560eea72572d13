// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Runs a line of xdotool commands through the shell (so that sleeps can go
// in between) and fails the running test when it cannot run or fails.
void xdotool(const QString& commands);
