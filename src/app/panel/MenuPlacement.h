// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;

// Where the panel item's menu opens: next to the click, wholly inside the
// screen's available area, so never over the panel the click came from.
namespace MenuPlacement {

// The menu's top left for a click at click. A click outside available (on a
// panel) puts the menu against the edge of available that faces the panel.
QPoint topLeft(QSize menu, QPoint click, const QRect& available);

// Opens menu for a click at click on the screen of the click.
void popUp(QMenu* menu, QPoint click);

} // namespace MenuPlacement
