// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TallyraApp.h"

#include "app/AppDelegate.h"
#include "app/FirebaseBootstrapper.h"
#include "app/MenuBarExtra.h"
#include "app/SettingsScene.h"
#include "cloud/updater/UpdaterController.h"
#include "typing/TypingSession.h"
#include "ui/MenuContentView.h"
#include "ui/SettingsView.h"
#include "ui/WindowKeys.h"

#include <QPointer>

TallyraApp::TallyraApp(QObject* parent)
    : QObject(parent)
    , m_appDelegate(new AppDelegate(this))
{
    FirebaseBootstrapper::configureIfNeeded();
    m_updaterController = new UpdaterController(UpdaterController::Start::now, this);
}

TallyraApp::~TallyraApp()
{
    // Scenes go before the delegate and the updater, in reverse order of
    // building: the menu content, which opens the settings scene, goes first.
    delete m_menuBarExtra;
    delete m_settingsScene;
}

void TallyraApp::buildScenes()
{
    if (m_menuBarExtra)
        return;
    // One counting core for the process; the views' monitors are handles over it.
    m_typingSession = TypingSession::shared();
    // The settings scene comes first, so the menu content can open it.
    new WindowKeys::QuitKey(this);
    m_settingsScene = new SettingsScene(this);
    m_settingsScene->setContentFactory([] { return new SettingsView; });
    m_menuBarExtra = new MenuBarExtra(
        [scene = QPointer<SettingsScene>(m_settingsScene)](QMenu* menu, QObject* owner) {
            return new MenuContentView(
                menu,
                [scene] {
                    if (scene)
                        scene->open();
                },
                owner);
        },
        this);
}
