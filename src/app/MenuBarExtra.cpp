// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuBarExtra.h"

#include "app/MenuBarView.h"
#include "app/panel/PanelItem.h"
#include "typing/SyncState.h"
#include "ui/SyncStateText.h"

#include <QMenu>

MenuBarExtra::MenuBarExtra(ContentFactory content, QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_panelItem(new PanelItem(m_menu.get(), this))
    , m_label(new MenuBarView(m_panelItem, this))
{
    content(m_menu.get(), this);
    const auto showCloudState
        = [item = m_panelItem] { item->setCloudState(SyncStateText::current()); };
    connect(&SyncStateBoard::current(), &SyncStateBoard::stateChanged, m_panelItem, showCloudState);
    showCloudState();
}

MenuBarExtra::~MenuBarExtra()
{
    // The label (and its monitor) goes first, the menu the panel item shows last.
    delete m_label;
    delete m_panelItem;
}
