// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The record rows of the local data list, one above the other: a keyboard
// symbol, the day, a flexible space and the count. Painted by one widget,
// so ten years of records cost a list of texts rather than thousands of
// child widgets.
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

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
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

    QList<Row> m_rows;
    int m_spacing;
    int m_widestDay = 0;
    int m_widestCount = 0;
    QPixmap m_symbol;
};
