// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class RecordRows;

// The painted record rows as a screen reader sees them: a list whose items
// are the rows, each read as its day and its count. An item is made when a
// reader first asks for it, so a long list costs nothing until it is read.
class RecordRowsAccessible final : public QAccessibleWidget {
public:
    explicit RecordRowsAccessible(RecordRows* rows);
    ~RecordRowsAccessible() override;
    Q_DISABLE_COPY_MOVE(RecordRowsAccessible)

    // The rows changed: items past the end go, readers are told.
    static void rowsChanged(RecordRows* rows);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    RecordRows* rows() const;
    void dropRowsFrom(int index);

    mutable QHash<int, QAccessible::Id> m_items;
};
