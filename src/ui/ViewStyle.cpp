// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ViewStyle.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace ViewStyle {

namespace {

// Sizes relative to the body text: 11/13 and 10/13 of it, as desktop type scales have them.
constexpr qreal subheadlineScale = 11.0 / 13.0;
constexpr qreal captionScale = 10.0 / 13.0;

QIcon makeSymbolIcon(Symbol symbol)
{
    // The icon theme's symbolic image where it has one, ours otherwise.
    switch (symbol) {
    case Symbol::keyboard:
        return QIcon::fromTheme(
            u"input-keyboard-symbolic"_s, QIcon(u":/tallyra/symbols/keyboard.svg"_s));
    case Symbol::gearshape:
        return QIcon::fromTheme(
            u"preferences-system-symbolic"_s, QIcon(u":/tallyra/symbols/gearshape.svg"_s));
    }
    return {};
}

// One icon per symbol for the process: the pixmap cache keeps an icon's
// pixmaps under a key of that icon, so a new icon per window would leave a
// few kilobytes in it at every opening.
const QIcon& symbolIcon(Symbol symbol)
{
    static QHash<int, QIcon>* icons = nullptr;
    if (!icons) {
        icons = new QHash<int, QIcon>;
        // Icons go with the application, before the image plugins do.
        qAddPostRoutine([] {
            delete icons;
            icons = nullptr;
        });
    }
    auto found = icons->find(int(symbol));
    if (found == icons->end())
        found = icons->insert(int(symbol), makeSymbolIcon(symbol));
    return *found;
}

QFont scaled(QFont font, qreal scale)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * scale)));
    return font;
}

} // namespace

QFont font(TextStyle style, const QFont& body)
{
    switch (style) {
    case TextStyle::body:
        return body;
    case TextStyle::headline: {
        QFont bold = body;
        bold.setWeight(QFont::DemiBold);
        return bold;
    }
    case TextStyle::subheadline:
        return scaled(body, subheadlineScale);
    case TextStyle::caption:
        return scaled(body, captionScale);
    }
    return body;
}

QColor secondaryLabelColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.5);
    return color;
}

QColor systemRedColor(const QPalette& palette)
{
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
}

QPalette sharedPalette(const QPalette& palette)
{
    static QPalette* last = nullptr;
    if (!last) {
        last = new QPalette(palette);
        qAddPostRoutine([] {
            delete last;
            last = nullptr;
        });
    } else if (*last != palette) {
        *last = palette;
    }
    return *last;
}

QPixmap coloured(const QIcon& shape, const QColor& color, int side, qreal pixelRatio)
{
    QPixmap image = shape.pixmap(QSize(side, side), pixelRatio);
    // Keep the shape, take the colour.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QPixmap symbolImage(Symbol symbol, const QColor& color, const QFont& textFont, qreal pixelRatio)
{
    return coloured(symbolIcon(symbol), color,
        qMin(symbolFrameWidth, QFontMetrics(textFont).height()), pixelRatio);
}

QIcon textColouredIcon(const QIcon& shape, const QPalette& palette)
{
    QIcon icon;
    const std::pair<QIcon::Mode, QColor> modes[] = {
        { QIcon::Normal, palette.color(QPalette::Text) },
        { QIcon::Active, palette.color(QPalette::Text) },
        { QIcon::Selected, palette.color(QPalette::HighlightedText) },
        { QIcon::Disabled, palette.color(QPalette::Disabled, QPalette::Text) },
    };
    for (const auto& [mode, color] : modes) {
        for (const qreal ratio : { 1.0, 2.0 })
            icon.addPixmap(coloured(shape, color, symbolFrameWidth, ratio), mode);
    }
    return icon;
}

QLabel* makeLabel(const QString& text, TextStyle style, LabelColor color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(style, label->font()));
    if (color == LabelColor::secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryLabelColor(palette));
        label->setPalette(palette);
    }
    return label;
}

} // namespace ViewStyle
