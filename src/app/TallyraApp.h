// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class AppDelegate;
class MenuBarExtra;
class SettingsScene;
class TypingSession;
class UpdaterController;

// The application: installs the delegate, configures the hosted backend once
// per process and starts the updater when constructed; buildScenes() then
// declares the panel scene and the settings scene. No main window.
class TallyraApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TallyraApp)

public:
    explicit TallyraApp(QObject* parent = nullptr);
    ~TallyraApp() override;

    AppDelegate* appDelegate() const { return m_appDelegate; }
    UpdaterController* updaterController() const { return m_updaterController; }

    // The panel item (label MenuBarView, content the menu content) and the
    // settings scene, which is built first so the menu content can open it.
    // Installing the label starts counting.
    void buildScenes();
    MenuBarExtra* menuBarExtra() const { return m_menuBarExtra; }
    SettingsScene* settingsScene() const { return m_settingsScene; }
    // The counting core the scenes' monitors are handles over; made by buildScenes().
    TypingSession* typingSession() const { return m_typingSession.get(); }

private:
    AppDelegate* m_appDelegate;
    UpdaterController* m_updaterController = nullptr;
    MenuBarExtra* m_menuBarExtra = nullptr;
    SettingsScene* m_settingsScene = nullptr;
    // Goes after the scenes: its end stores the count and starts the last cloud write.
    std::shared_ptr<TypingSession> m_typingSession;
};
