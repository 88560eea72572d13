// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/application/Application.h"
#include "support/ReplacedDefault.h"

#include <QList>
#include <QPointer>

// An application whose windows the test sets. It is the shared application
// for as long as it lives.
class FakeApplication final : public Application {
public:
    FakeApplication() = default;
    Q_DISABLE_COPY_MOVE(FakeApplication)

    QList<QObject*> windows() const override;
    void activate() override { ++activations; }
    void orderFrontStandardAboutPanel() override { }
    void terminate() override { }

    QList<QPointer<QObject>> windowList;
    int activations = 0;

private:
    ReplacedDefault<Application> m_installed { Application::processDefault(), *this };
};
