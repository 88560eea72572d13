#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The settings scene: one window titled "Settings" showing the settings
// view, made when first opened and kept while it is open.
class SettingsScene final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScene)

public:
    explicit SettingsScene(QObject* parent = nullptr);
    ~SettingsScene() override;

    // Opens the window, or brings it forward when it is open.
    void open();
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};
