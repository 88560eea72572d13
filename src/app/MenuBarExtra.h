// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class MenuBarView;
class PanelItem;
class QMenu;

// The panel scene: the item in the panel, its label (MenuBarView) and its
// pull-down menu, whose content a content view fills.
class MenuBarExtra final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarExtra)

public:
    // Fills the menu and lives as long as the scene; owned by the scene.
    using ContentFactory = std::function<QObject*(QMenu* menu, QObject* owner)>;

    explicit MenuBarExtra(ContentFactory content, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    PanelItem* panelItem() const { return m_panelItem; }
    MenuBarView* label() const { return m_label; }
    QMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu; // a top-level widget: no QObject parent
    PanelItem* m_panelItem;
    MenuBarView* m_label;
};
