// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ListScrollArea.h"

#include <QEvent>
#include <QScrollBar>

// Wraps a content widget and derives its own size from that widget's size hint. The event filter
// passes on the content's layout changes, so the surrounding layout asks sizeHint() again.
ListScrollArea::ListScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(content);
    // The card's fill shows through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // A content that changes its size hint changes this one's.
    content->installEventFilter(this);
}

void ListScrollArea::setHeightLimit(int limit)
{
    if (limit == m_heightLimit)
        return;
    m_heightLimit = limit;
    updateGeometry();
}

int ListScrollArea::contentHeight() const
{
    return widget() ? widget()->sizeHint().height() : 0;
}

bool ListScrollArea::scrolls() const
{
    return contentHeight() > m_heightLimit;
}

QSize ListScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    if (!scrolls())
        return content;
    // The bar's width is added so that it does not cover the content: 300 by 900 with a limit of
    // 600 and a bar of 14 gives 314 by 600.
    return { content.width() + verticalScrollBar()->sizeHint().width(), m_heightLimit };
}

QSize ListScrollArea::minimumSizeHint() const
{
    // Equal to the hint, so a layout does not squeeze the area below it.
    return sizeHint();
}

bool ListScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
