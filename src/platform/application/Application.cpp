// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/application/Application.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Without a widget layer there is nothing to show, only a loop to end.
class WindowlessApplication final : public Application {
public:
    QList<QObject*> windows() const override { return {}; }
    void activate() override { }
    void orderFrontStandardAboutPanel() override { }
    void terminate() override { QCoreApplication::quit(); }
};

// The most recently made shell still alive, not owned; null while there is none.
ShellApplication* shellApplication = nullptr;

Application& builtInApplication()
{
    // Stays alive beside any shell, so there is an application to return before the first and
    // after the last.
    static WindowlessApplication windowless;
    if (shellApplication)
        return *shellApplication;
    return windowless;
}

} // namespace

ProcessDefault<Application>& Application::processDefault()
{
    static ProcessDefault<Application> slot(&builtInApplication);
    return slot;
}

bool Application::hasSettingsLink() const
{
    return true;
}

// Remembers the shell it displaces. Shells must therefore be destroyed in reverse order: with A,
// then B, destroying B makes A current again.
ShellApplication::ShellApplication()
    : m_before(std::exchange(shellApplication, this))
{
}

ShellApplication::~ShellApplication()
{
    shellApplication = m_before;
}
