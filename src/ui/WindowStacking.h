// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Which of our windows floats above the others (the settings window, once the
// menu raised it), and keeping the windows opened over it above it too.
namespace WindowStacking {

// window floats above other windows; a shown window changes at once.
void keepAbove(QWidget* window);

// A shown window of ours other than window that floats; none when none does.
QWidget* floatingWindow(const QWidget* window = nullptr);

// window floats too while another window of ours floats, so that it does not
// open underneath it (About, an alert or the guide over Settings).
void keepAboveFloatingWindows(QWidget* window);

} // namespace WindowStacking
