// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuBarView.h"

#include "app/panel/PanelItem.h"
#include "cloud/FirestoreService.h"
#include "platform/input/AccessibilityTrust.h"
#include "typing/KeyboardMonitor.h"

MenuBarView::MenuBarView(PanelItem* item, QObject* parent)
    : QObject(parent)
    , m_item(item)
    // The label owns its monitor: counting starts here, when the panel
    // scene installs the label at launch, and ends with the label.
    , m_keyboardMonitor(std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>()))
{
    connect(m_keyboardMonitor.get(), &KeyboardMonitor::currentRecordChanged, this,
        &MenuBarView::redraw);
    redraw();
}

// The monitor's teardown runs here: it stores what it counted and starts the
// last cloud write, which runApplication() waits for.
MenuBarView::~MenuBarView() = default;

void MenuBarView::redraw()
{
    m_item->setCount(m_keyboardMonitor->currentRecord().dailyCount());
    m_item->setInputAccessNeeded(!AccessibilityTrust::isTrusted());
}
