// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TwoLineMenuStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Measures and paints menu items whose label holds a line feed, and passes everything else to the
// base style. linesOf() makes that choice for both overrides, so an item measured as two lines is
// also drawn as two. Both take the same fonts and gap, and the margins in drawControl() must match
// the height reserved in sizeFromContents().
constexpr int lineGap = 1;

// The two lines of an item's label (the part before a shortcut's tab); none
// for a one-line label.
std::optional<std::pair<QString, QString>> linesOf(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->menuItemType == QStyleOptionMenuItem::Separator)
        return std::nullopt;
    const QString label = item->text.section(u'\t', 0, 0);
    // Only the first line feed splits the label; a later one stays in the second part.
    const qsizetype feed = label.indexOf(u'\n');
    if (feed < 0)
        return std::nullopt;
    return std::pair { label.left(feed), label.mid(feed + 1) };
}

QFont systemFontAt(int points)
{
    QFont font = QApplication::font("QMenu");
    font.setPointSize(points);
    return font;
}

} // namespace

TwoLineMenuStyle::TwoLineMenuStyle()
    : QProxyStyle(nullptr)
{
}

QFont TwoLineMenuStyle::firstLineFont()
{
    return systemFontAt(10);
}

QFont TwoLineMenuStyle::secondLineFont()
{
    return systemFontAt(12);
}

QSize TwoLineMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    const auto lines = type == CT_MenuItem ? linesOf(option) : std::nullopt;
    if (!lines)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // A copy, since the option belongs to the caller; the base style sees just the first line as
    // its text.
    auto oneLine = *qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    oneLine.text = lines->first;
    QSize base = QProxyStyle::sizeFromContents(type, &oneLine, size, widget);
    const QFontMetrics first(firstLineFont());
    const QFontMetrics second(secondLineFont());
    const int textWidth
        = std::max(first.horizontalAdvance(lines->first), second.horizontalAdvance(lines->second));
    // Trades the first line's width for that of the wider line: a base of 120 with lines of 40 and
    // 90 becomes 170.
    base.setWidth(base.width() - first.horizontalAdvance(lines->first)
        + std::max(textWidth, first.horizontalAdvance(lines->first)));
    // The 6 pixels are the margins of 3 above and below the text in drawControl(): lines of 15 and
    // 18 need 15 + 1 + 18 + 6 = 40.
    base.setHeight(std::max(base.height(), first.height() + lineGap + second.height() + 6));
    return base;
}

void TwoLineMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    const auto lines = element == CE_MenuItem ? linesOf(option) : std::nullopt;
    if (!lines) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base style draws the item (highlight, submenu arrow) without text.
    auto item = *qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    item.text.clear();
    QProxyStyle::drawControl(element, &item, painter, widget);

    // Starts the text past the icon column; a negative column width counts as none.
    const int indent = std::max(item.maxIconWidth, 0) + 8;
    const QRect text = item.rect.adjusted(indent, 3, -20, -3);
    const QFontMetrics first(firstLineFont());
    painter->save();
    painter->setFont(firstLineFont());
    // Both lines in the theme's text colour, readable on dark menus too.
    painter->setPen(item.palette.color(
        item.state & State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(text.left(), text.top(), text.width(), first.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines->first);
    painter->setFont(secondLineFont());
    // The second line gets the height left over: in an item 40 high, 34 - 15 - 1 = 18.
    painter->drawText(QRect(text.left(), text.top() + first.height() + lineGap, text.width(),
                          text.height() - first.height() - lineGap),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines->second);
    painter->restore();
}
