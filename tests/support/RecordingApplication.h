// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/application/Application.h"
#include "support/ReplacedDefault.h"

#include <QObject>
#include <QStringList>

#include <functional>

// An application that records what is asked of it ("activate", "about",
// "terminate", in order) and answers with the windows the test gives it.
// It is the shared application for as long as it lives.
class RecordingApplication final : public Application {
public:
    RecordingApplication() = default;
    Q_DISABLE_COPY_MOVE(RecordingApplication)

    QList<QObject*> windows() const override { return windowList; }
    void activate() override;
    void orderFrontStandardAboutPanel() override;
    void terminate() override;
    bool hasSettingsLink() const override { return settingsLink; }

    QList<QObject*> windowList;
    bool settingsLink = true;
    QStringList calls;
    // Also run by every call, e.g. to see what exists at that moment.
    std::function<void(const QString& call)> onCall;

private:
    void record(const QString& call);

    ReplacedDefault<Application> m_installed { Application::processDefault(), *this };
};
