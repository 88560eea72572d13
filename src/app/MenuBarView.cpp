// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuBarView.h"

#include "app/panel/PanelItem.h"
#include "platform/input/AccessibilityTrust.h"
#include "typing/KeyboardMonitor.h"
#include "typing/TypingSession.h"

MenuBarView::MenuBarView(PanelItem* item, QObject* parent)
    : QObject(parent)
    , m_item(item)
    // A handle over the process's session: counting starts with the session
    // (the application makes it before the scenes) and ends with the last handle.
    , m_keyboardMonitor(
          std::make_unique<KeyboardMonitor>(KeyboardMonitor::Over { TypingSession::shared() }))
{
    connect(m_keyboardMonitor.get(), &KeyboardMonitor::currentRecordChanged, this,
        &MenuBarView::redraw);
    redraw();
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::redraw()
{
    m_item->setCount(m_keyboardMonitor->currentRecord().dailyCount());
    m_item->setInputAccessNeeded(!AccessibilityTrust::isTrusted());
}
