// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The text styles, colours and symbol images the views share, derived from
// the application's font and palette so they follow the desktop's theme.
namespace ViewStyle {

enum class TextStyle { body, headline, subheadline, caption };
enum class Symbol { keyboard, gearshape };

// The width of the frame a row's symbol image is centred in.
constexpr int symbolFrameWidth = 16;

QFont font(TextStyle style, const QFont& body);
// Text that ranks below the main text: the palette's text colour at half strength.
QColor secondaryLabelColor(const QPalette& palette);
// The red of destructive actions, a little lighter on dark themes.
QColor systemRedColor(const QPalette& palette);
// A palette equal to the given one, the same object while equal ones are
// asked for: styles keep their drawings in the pixmap cache under the
// palette's identity (see DestructiveButton).
QPalette sharedPalette(const QPalette& palette);

// The symbol drawn in one colour, sized for text of the given style.
QPixmap symbolImage(Symbol symbol, const QColor& color, const QFont& textFont, qreal pixelRatio);

// shape in the palette's text colour, and in the highlighted text colour
// while its entry is selected (menu icons that follow the theme).
QIcon textColouredIcon(const QIcon& shape, const QPalette& palette);

// Which of the palette's label colours a label is drawn in.
enum class LabelColor { primary, secondary };

// A label in the given style and colour.
QLabel* makeLabel(const QString& text, TextStyle style, LabelColor color, QWidget* parent);

} // namespace ViewStyle
