// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RecordRowsAccessible.h"

#include "ui/RecordRows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// One row: no object of its own, its texts read from the rows when asked.
class RecordRowItem final : public QAccessibleInterface {
public:
    // Keeps a position, not a record: after the records change, the item for index 3 reads
    // whatever row 3 is now.
    RecordRowItem(RecordRows* rows, int index)
        : m_rows(rows)
        , m_index(index)
    {
    }

    bool isValid() const override { return live() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const RecordRows* rows = m_rows.data();
        return rows ? rows->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        // Gives null once the rows widget is gone, as the guarded pointer is then null.
        return QAccessible::queryAccessibleInterface(m_rows.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    int index() const { return m_index; }

    QString text(QAccessible::Text kind) const override
    {
        const RecordRows* rows = live();
        if (kind != QAccessible::Name || !rows)
            return {};
        const RecordRows::Row row = rows->row(m_index);
        // The pattern is translatable, so a language can choose its own order and punctuation for
        // day and count.
        return QCoreApplication::translate("RecordRows", "%1, %2").arg(row.day, row.count);
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        const RecordRows* rows = live();
        if (!rows)
            return {};
        const QRect local = rows->rowRect(m_index);
        return QRect(rows->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        const RecordRows* rows = live();
        // visibleRegion() leaves out what ancestors clip, so a row scrolled out of view counts as
        // offscreen though the widget itself is visible.
        if (!rows || !rows->visibleRegion().intersects(rows->rowRect(m_index)))
            state.offscreen = true;
        if (!rows || !rows->isVisible())
            state.invisible = true;
        return state;
    }

private:
    // The rows while they exist and still hold this row.
    const RecordRows* live() const
    {
        // A reader may hold an item after the list shrinks. If five rows become three, the item
        // for index 4 gets null here and answers as invalid, with empty text and rectangle. Only
        // the upper bound is tested because child() never makes an item with a negative index.
        const RecordRows* rows = m_rows.data();
        return rows && m_index < rows->rowCount() ? rows : nullptr;
    }

    QPointer<RecordRows> m_rows;
    int m_index;
};

} // namespace

RecordRowsAccessible::RecordRowsAccessible(RecordRows* rows)
    : QAccessibleWidget(rows, QAccessible::List)
{
}

RecordRowsAccessible::~RecordRowsAccessible()
{
    // The items are registered with QAccessible, which would otherwise keep them after the list's
    // own interface is gone. Index 0 matches every key.
    dropRowsFrom(0);
}

void RecordRowsAccessible::rowsChanged(RecordRows* rows)
{
    // Asking for the interface would make one; only a reader's asking does.
    if (!QAccessible::isActive())
        return;
    // The cast checks that the interface found for the widget is of this class before its items
    // are touched.
    auto* self = dynamic_cast<RecordRowsAccessible*>(QAccessible::queryAccessibleInterface(rows));
    if (!self)
        return;
    // Items below the new count stay registered under the same ids and read the new texts; the
    // reorder event then tells readers to look at the children again.
    self->dropRowsFrom(rows->rowCount());
    QAccessibleEvent reorder(rows, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

RecordRows* RecordRowsAccessible::rows() const
{
    // The cast holds because the constructor accepts nothing but a RecordRows.
    return static_cast<RecordRows*>(widget());
}

void RecordRowsAccessible::dropRowsFrom(int index)
{
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it.key() >= index) {
            // Deletes the interface along with its registration; erasing the hash entry alone
            // would leave both behind.
            QAccessible::deleteAccessibleInterface(it.value());
            // erase() already returns the next entry, so the iterator advances by hand only in the
            // other branch.
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
}

int RecordRowsAccessible::childCount() const
{
    // Counts the rows, not m_items, which holds only the items asked for so far.
    return rows()->rowCount();
}

QAccessibleInterface* RecordRowsAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Each index is registered once and its id kept, so repeated calls return the same interface.
    // QAccessible owns the item from then on. The hash is mutable because this const method fills
    // it.
    auto found = m_items.constFind(index);
    if (found == m_items.cend())
        found = m_items.insert(
            index, QAccessible::registerAccessibleInterface(new RecordRowItem(rows(), index)));
    return QAccessible::accessibleInterface(found.value());
}

int RecordRowsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const RecordRowItem*>(child);
    // An item of another list, or an interface of another kind, gives -1.
    return item && item->parent() == this ? item->index() : -1;
}

QAccessibleInterface* RecordRowsAccessible::childAt(int x, int y) const
{
    // Readers pass screen coordinates, while rowRect() uses the widget's own.
    const QPoint local = rows()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
        if (rows()->rowRect(i).contains(local))
            return child(i);
    }
    // A point in the gap between two rows, or outside them, belongs to no item.
    return nullptr;
}
