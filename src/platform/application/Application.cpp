// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/application/Application.h"

#include <QCoreApplication>

namespace {

// Without a widget layer there is nothing to show, only a loop to end.
class WindowlessApplication final : public Application {
public:
    QList<QObject*> windows() const override { return {}; }
    void activate() override { }
    void orderFrontStandardAboutPanel() override { }
    void terminate() override { QCoreApplication::quit(); }
};

Application& windowlessApplication()
{
    static WindowlessApplication windowless;
    return windowless;
}

} // namespace

ProcessDefault<Application>& Application::processDefault()
{
    static ProcessDefault<Application> slot(&windowlessApplication);
    return slot;
}

bool Application::hasSettingsLink() const
{
    return true;
}
