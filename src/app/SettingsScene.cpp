#include "app/SettingsScene.h"

#include <QWidget>

SettingsScene::SettingsScene(QObject* parent)
    : QObject(parent)
{
}

SettingsScene::~SettingsScene()
{
    delete m_window;
}

void SettingsScene::open()
{
    if (!m_window) {
        m_window = new QWidget;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowTitle(tr("Settings"));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
