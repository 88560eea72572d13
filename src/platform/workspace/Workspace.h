// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

class QUrl;

// The desktop's handlers for addresses: the default browser for web pages,
// the file's application for local files.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The process-wide workspace: the desktop's, unless a test put in its own
    // with a ReplacedDefault over processDefault().
    static Workspace& current() { return processDefault().instance(); }
    static ProcessDefault<Workspace>& processDefault();

    // The address of the system settings page where input access is granted.
    static QUrl accessibilitySettingsURL();

    // Hands url to the desktop; whether a handler took it.
    virtual bool openURL(const QUrl& url) = 0;
};
