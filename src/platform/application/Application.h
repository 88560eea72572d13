// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QList>

class QObject;

// The running application as views and managers need it: its windows, its
// activation, the about panel and the normal quit path.
class Application {
public:
    virtual ~Application() = default;

    // The process-wide application: the shell's while one lives, else one
    // without windows. Tests put in their own with a ReplacedDefault over
    // processDefault().
    static Application& current() { return processDefault().instance(); }
    static ProcessDefault<Application>& processDefault();

    // The application's top-level windows, the first being where a sign-in
    // is presented.
    virtual QList<QObject*> windows() const = 0;
    // Brings the application forward, before it shows a window or panel.
    virtual void activate() = 0;
    virtual void orderFrontStandardAboutPanel() = 0;
    // Quits through the normal path: the event loop ends and the scenes,
    // with their monitors, are torn down.
    virtual void terminate() = 0;
    // Whether the desktop offers a settings link, the control that opens the
    // settings scene itself (our desktops do); without one the settings item
    // opens the window and raises it on its own.
    virtual bool hasSettingsLink() const;
};

// The application the shell makes where the process is assembled (the
// widget one): from its construction to its destruction it is the built-in
// application.
class ShellApplication : public Application {
public:
    ~ShellApplication() override;
    Q_DISABLE_COPY_MOVE(ShellApplication)

protected:
    ShellApplication();

private:
    ShellApplication* m_before;
};
