// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowStacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace WindowStacking {

// Keeps a window from opening behind one that stays on top. keepAboveFloatingWindows() asks
// floatingWindow() for a visible one and only then gives the window the same hint through
// keepAbove().
void keepAbove(QWidget* window)
{
    // Setting the flag the usual way would hide a shown window.
    window->overrideWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    // The override changes only the widget's own flags, so an existing native window must be told
    // separately.
    if (QWindow* handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, true);
}

QWidget* floatingWindow(const QWidget* window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* other : windows) {
        if (other != window && other->isVisible() && other->windowType() != Qt::Popup
            && other->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return other;
    }
    return nullptr;
}

void keepAboveFloatingWindows(QWidget* window)
{
    if (floatingWindow(window))
        keepAbove(window);
}

} // namespace WindowStacking
