// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QString>

#include <optional>

// Why registering or unregistering the login item failed; the description
// names the file or folder concerned.
struct LoginItemError {
    QString localizedDescription;
};

// This application as an item the desktop starts at login.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    // The service standing for this application: the platform's (the XDG
    // autostart entry on Linux) unless a test put in another with a
    // ReplacedDefault over processDefault().
    static LoginItemService& current() { return processDefault().instance(); }
    static ProcessDefault<LoginItemService>& processDefault();

    // Makes the desktop start the application at login; none on success.
    virtual std::optional<LoginItemError> registerItem() = 0;
    // Stops the desktop starting it; an item that is not registered is success.
    virtual std::optional<LoginItemError> unregisterItem() = 0;
};
