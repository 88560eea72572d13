// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsScene.h"

#include "ui/AccessibleViews.h"
#include "ui/SettingsView.h"
#include "ui/WindowIcon.h"
#include "ui/WindowKeys.h"

#include <QVBoxLayout>
#include <QWidget>

SettingsScene::SettingsScene(QObject* parent)
    : QObject(parent)
{
}

SettingsScene::~SettingsScene()
{
    delete m_window;
}

void SettingsScene::setContentFactory(ContentFactory factory)
{
    m_contentFactory = std::move(factory);
}

void SettingsScene::open()
{
    if (!m_window) {
        AccessibleViews::install();
        WindowIcon::install();
        m_window = new QWidget;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowTitle(SettingsView::windowTitle());
        WindowKeys::closeOnKeys(m_window);
        if (m_contentFactory) {
            // The view's objects live as long as the window shows it.
            auto* layout = new QVBoxLayout(m_window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The window is as tall as its content and follows it.
            layout->setSizeConstraint(QLayout::SetFixedSize);
            m_content = m_contentFactory();
            layout->addWidget(m_content);
        }
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
