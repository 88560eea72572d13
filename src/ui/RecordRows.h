// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "typing/TypingRecord.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The record rows of the local data list, one above the other: a keyboard
// symbol, the day, a flexible space and the count. Painted by one widget
// that formats only the rows it draws, so ten years of records cost neither
// thousands of child widgets nor thousands of kept texts.
class RecordRows final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordRows)

public:
    struct Row {
        QString day;
        QString count;
        bool operator==(const Row&) const = default;
    };

    explicit RecordRows(int spacing, QWidget* parent = nullptr);

    // The records in display order.
    void setRecords(QList<TypingRecord> records);
    int rowCount() const { return int(m_records.size()); }
    // The texts of row index as they are drawn.
    Row row(int index) const;
    // Where row index is drawn, in this widget's coordinates.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int rowHeight() const;
    void updateMetrics();

    QList<TypingRecord> m_records;
    int m_spacing;
    int m_widestDay = 0;
    int m_widestCount = 0;
    QPixmap m_symbol;
};
