// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WidgetApplication.h"

#include "ui/AboutPanel.h"

#include <QApplication>
#include <QWidget>

QList<QObject*> WidgetApplication::windows() const
{
    QList<QObject*> windows;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        // Qt's own helpers (desktop, tooltips) are no windows of ours.
        if (!widget->windowFlags().testFlag(Qt::ToolTip) && widget->windowType() != Qt::Desktop)
            windows << widget;
    }
    return windows;
}

void WidgetApplication::activate()
{
    // X11 and Wayland desktops focus a window as it is shown or raised; there
    // is no application-wide activation to ask for.
}

void WidgetApplication::orderFrontStandardAboutPanel()
{
    AboutPanel::show();
}

void WidgetApplication::terminate()
{
    QCoreApplication::quit();
}
