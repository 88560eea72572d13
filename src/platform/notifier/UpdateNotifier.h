// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

class QString;
class QUrl;

// Tells the user that a newer version can be downloaded.
class UpdateNotifier {
public:
    virtual ~UpdateNotifier() = default;

    // The process-wide notifier: a desktop notification (org.freedesktop.
    // Notifications) whose action opens the download page. Tests put in
    // their own with a ReplacedDefault over processDefault().
    static UpdateNotifier& current() { return processDefault().instance(); }
    static ProcessDefault<UpdateNotifier>& processDefault();

    // Shows one notice for version; choosing it opens downloadPage.
    virtual void announce(const QString& version, const QUrl& downloadPage) = 0;
};
