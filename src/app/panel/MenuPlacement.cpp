// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/MenuPlacement.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {

// One axis: from the click on (or back from it when that does not fit), then
// moved inside [low, high] when the click lies outside it or it still does not fit.
int place(int click, int length, int low, int high)
{
    int start = click;
    if (click < low)
        start = low;
    else if (click > high)
        start = high - length + 1;
    else if (click + length - 1 > high)
        start = click - length + 1;
    return qMax(low, qMin(start, high - length + 1));
}

} // namespace

namespace MenuPlacement {

QPoint topLeft(QSize menu, QPoint click, const QRect& available)
{
    return { place(click.x(), menu.width(), available.left(), available.right()),
        place(click.y(), menu.height(), available.top(), available.bottom()) };
}

void popUp(QMenu* menu, QPoint click)
{
    QScreen* screen = QGuiApplication::screenAt(click);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Its entries are made as it opens, so its size is known only then.
    menu->popup(click);
    if (!screen)
        return;
    const QPoint inside = topLeft(menu->size(), click, screen->availableGeometry());
    if (inside != menu->pos())
        menu->move(inside);
}

} // namespace MenuPlacement
