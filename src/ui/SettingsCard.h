// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One card of the settings window: its title in the headline style and the
// secondary colour, then its content, on a rounded fill of the window's
// background colour.
class SettingsCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCard)

public:
    explicit SettingsCard(const QString& title, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    // Where the content goes, below the title, leading-aligned.
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QVBoxLayout* m_content;
};
