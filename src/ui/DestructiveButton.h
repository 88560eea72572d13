// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

// A push button whose text is the red of destructive actions (sign out). It
// paints with one palette that all such buttons share: styles keep their
// drawings in the pixmap cache under the palette's identity, and every
// widget's own palette is a new one, so each window would leave its button's
// pictures in the cache until exit.
class DestructiveButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestructiveButton)

public:
    explicit DestructiveButton(const QString& text, QWidget* parent = nullptr);
    ~DestructiveButton() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
