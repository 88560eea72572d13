// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The settings scene: one window titled "Settings", made when first opened
// and kept while it is open. The window hosts a content view, made anew with
// each window by the content factory and owned by it.
class SettingsScene final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScene)

public:
    using ContentFactory = std::function<QWidget*()>;

    explicit SettingsScene(QObject* parent = nullptr);
    ~SettingsScene() override;

    // The content view of windows made from now on; none: an empty window.
    void setContentFactory(ContentFactory factory);

    // Opens the window, or brings it forward when it is open.
    void open();
    QWidget* window() const { return m_window; }
    QWidget* content() const { return m_content; }

private:
    ContentFactory m_contentFactory;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
};
