// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RecordRows.h"

#include "ui/AccessibleViews.h"
#include "ui/LocalDataView.h"
#include "ui/RecordRowsAccessible.h"
#include "ui/ViewStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Between the symbol, the day and the count.
constexpr int itemSpacing = 8;

} // namespace

RecordRows::RecordRows(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    setFont(ViewStyle::font(ViewStyle::TextStyle::caption, font()));
    // The fixed vertical policy holds the height to sizeHint(), so spare height in a layout never
    // stretches the rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleViews::install();
    updateMetrics();
}

void RecordRows::setRecords(QList<TypingRecord> records)
{
    // The new records must be in place before rowsChanged(), which compares its items with the new
    // row count.
    m_records = std::move(records);
    updateMetrics();
    RecordRowsAccessible::rowsChanged(this);
}

RecordRows::Row RecordRows::row(int index) const
{
    // The index must lie in 0 to rowCount() - 1; at() does not handle others.
    const TypingRecord& record = m_records.at(index);
    return { LocalDataView::formatRecordDate(record.dateKey()),
        QString::number(record.dailyCount()) };
}

int RecordRows::rowHeight() const
{
    // The pixmap's height is in device pixels. At ratio 2 a 32 pixel symbol counts as 16, so with
    // a 15 pixel font the row is 16 high; rounding up keeps a fractional height from being cut.
    const qreal ratio = m_symbol.devicePixelRatio();
    return qMax(fontMetrics().height(), qCeil(m_symbol.height() / ratio));
}

QRect RecordRows::rowRect(int index) const
{
    // With rows 16 high and a spacing of 8, row 2 starts at 2 * 24 = 48.
    const int height = rowHeight();
    return { 0, index * (height + m_spacing), width(), height };
}

// Recomputes what depends on the records, font or palette; call it after any of these change. It
// formats each record once to find the widest texts and keeps only the two widths, which
// sizeHint() uses.
void RecordRows::updateMetrics()
{
    m_symbol = ViewStyle::symbolImage(ViewStyle::Symbol::keyboard,
        ViewStyle::secondaryLabelColor(palette()), font(), devicePixelRatioF());
    const QFontMetrics metrics = fontMetrics();
    m_widestDay = 0;
    m_widestCount = 0;
    for (int i = 0; i < rowCount(); ++i) {
        const Row texts = row(i);
        m_widestDay = qMax(m_widestDay, metrics.horizontalAdvance(texts.day));
        m_widestCount = qMax(m_widestCount, metrics.horizontalAdvance(texts.count));
    }
    updateGeometry();
    // A palette change can leave the size as it was, so a repaint is asked for separately from the
    // new geometry.
    update();
}

QSize RecordRows::sizeHint() const
{
    const int width
        = ViewStyle::symbolFrameWidth + itemSpacing + m_widestDay + itemSpacing + m_widestCount;
    const int rows = rowCount();
    // Spacing lies only between rows: three rows of 16 with a spacing of 8 take 48 + 16 = 64.
    // Without the zero case an empty list would get a height of -8.
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * m_spacing;
    return { width, height };
}

QSize RecordRows::minimumSizeHint() const
{
    // Below this width the widest day and the widest count could run into each other.
    return sizeHint();
}

void RecordRows::paintEvent(QPaintEvent* event)
{
    if (m_records.isEmpty())
        return;
    QPainter painter(this);
    // Row height plus the gap below it, so a division turns a y position into a row. With a pitch
    // of 24, a dirty area from y 30 to 70 draws rows 1 to 2; the clamps keep the range inside the
    // list.
    const int pitch = rowHeight() + m_spacing;
    const int first = qMax(0, event->rect().top() / pitch);
    const int last = qMin(rowCount() - 1, event->rect().bottom() / pitch);
    const QColor secondary = ViewStyle::secondaryLabelColor(palette());
    const QSize symbolSize = m_symbol.deviceIndependentSize().toSize();
    for (int i = first; i <= last; ++i) {
        const QRect row = rowRect(i);
        const QRect frame(row.left(), row.top(), ViewStyle::symbolFrameWidth, row.height());
        const QRect symbol(QPoint(), symbolSize);
        painter.drawPixmap(symbol.translated(frame.center() - symbol.center()), m_symbol);
        const QRect text = row.adjusted(ViewStyle::symbolFrameWidth + itemSpacing, 0, 0, 0);
        const Row texts = this->row(i);
        painter.setPen(palette().color(QPalette::WindowText));
        // Day and count share one rectangle, drawn from opposite edges; the space between them
        // takes up any extra width.
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, texts.day);
        painter.setPen(secondary);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, texts.count);
    }
}

void RecordRows::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        updateMetrics();
    QWidget::changeEvent(event);
}
