// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollArea>

// A frameless vertical scroller that is exactly as tall as its content
// until a height limit, and scrolls beyond it: a long list stays usable in
// a window that must fit on the screen.
class ListScrollArea final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListScrollArea)

public:
    explicit ListScrollArea(QWidget* content, QWidget* parent = nullptr);

    // The tallest the area grows; taller content scrolls.
    void setHeightLimit(int limit);
    int heightLimit() const { return m_heightLimit; }
    // Whether the content is taller than the limit.
    bool scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight() const;

    int m_heightLimit = QWIDGETSIZE_MAX;
};
