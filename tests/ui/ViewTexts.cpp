// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTexts.h"

#include "ui/RecordRows.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

// Turns a view into lines of text with two functions that call each other: one goes through the
// items of a layout in order, the other writes down a single widget or descends into it. Both
// append to the list they are given. A left-to-right box collects its items in a list of its own
// and adds them as one joined entry.
void collect(const QWidget* top, const QLayout* layout, QStringList& out);

void collectWidget(const QWidget* top, const QWidget* widget, QStringList& out)
{
    // Asks relative to the view, so a view that was never shown can be read too.
    if (!widget->isVisibleTo(top))
        return;
    if (const auto* rows = qobject_cast<const RecordRows*>(widget)) {
        for (int i = 0; i < rows->rowCount(); ++i)
            out << rows->row(i).day + u" | "_s + rows->row(i).count;
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->pixmap().isNull())
            out << label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        out << u'[' + button->text() + u']';
    } else if (const auto* scroller = qobject_cast<const QScrollArea*>(widget)) {
        collectWidget(top, scroller->widget(), out);
    } else if (const auto* line = qobject_cast<const QFrame*>(widget);
               line && line->frameShape() == QFrame::HLine) {
        out << u"---"_s;
    } else if (widget->layout()) {
        collect(top, widget->layout(), out);
    }
}

void collect(const QWidget* top, const QLayout* layout, QStringList& out)
{
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    // Grids and other layouts that are not boxes count as vertical: each item gets its own entry.
    const bool row = box && (box->direction() == QBoxLayout::LeftToRight);
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            collectWidget(top, item->widget(), row ? items : out);
        else if (item->layout())
            collect(top, item->layout(), row ? items : out);
    }
    // A row whose parts are all hidden leaves no empty entry.
    if (row && !items.isEmpty())
        out << items.join(u" | "_s);
}

} // namespace

QStringList viewTexts(const QWidget* view)
{
    QStringList out;
    if (view->layout())
        collect(view, view->layout(), out);
    return out;
}
