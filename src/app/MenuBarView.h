// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class KeyboardMonitor;
class PanelItem;

// The panel item's label: the "MenubarIcon" asset and today's count, taken
// from the currentRecord of a KeyboardMonitor this view owns (a handle over
// the process's TypingSession) and redrawn whenever that record changes.
class MenuBarView final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarView)

public:
    explicit MenuBarView(PanelItem* item, QObject* parent = nullptr);
    ~MenuBarView() override;

    KeyboardMonitor* keyboardMonitor() const { return m_keyboardMonitor.get(); }

private:
    void redraw();

    PanelItem* m_item;
    std::unique_ptr<KeyboardMonitor> m_keyboardMonitor;
};
