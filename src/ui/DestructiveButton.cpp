// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DestructiveButton.h"

#include "ui/ViewStyle.h"

#include <QStyleOptionButton>
#include <QStylePainter>

// Puts the red text into the button's own palette once. Each paint then builds the usual style
// option, swaps in the shared palette found for that palette, and leaves the drawing to the style.
DestructiveButton::DestructiveButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    QPalette red = palette();
    red.setColor(QPalette::ButtonText, ViewStyle::systemRedColor(red));
    setPalette(red);
}

DestructiveButton::~DestructiveButton() = default;

void DestructiveButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette = ViewStyle::sharedPalette(option.palette);
    painter.drawControl(QStyle::CE_PushButton, option);
}
