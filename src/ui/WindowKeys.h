// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QObject>

class QWidget;

// The keys every Tallyra window answers to.
namespace WindowKeys {

// The quit keys, shown beside "Quit..." in the menu.
inline const QKeySequence quitKeys { Qt::CTRL | Qt::Key_Q };

// Escape and the platform's close key (Ctrl+W) close window.
void closeOnKeys(QWidget* window);

// Quits through the application on the quit keys in
// any window of the process, the open panel menu and alerts included.
class QuitKey final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitKey)

public:
    // Installed on the application for as long as it lives.
    explicit QuitKey(QObject* parent = nullptr);
    ~QuitKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace WindowKeys
