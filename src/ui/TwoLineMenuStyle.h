// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// Draws a menu item whose text holds a line feed as two lines: the first in
// the system font at 10 points, the second at 12 points in black (the
// account submenu's "User" and address). Other items are the base style's.
class TwoLineMenuStyle final : public QProxyStyle {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TwoLineMenuStyle)

public:
    TwoLineMenuStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;

    static QFont firstLineFont();
    static QFont secondLineFont();
};
