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
    // Notifications) whose action opens the download page. The application
    // and tests swap it with setCurrent(); nullptr restores the built-in one.
    static UpdateNotifier& current() { return processDefault().instance(); }
    static void setCurrent(UpdateNotifier* notifier) { processDefault().replace(notifier); }
    static ProcessDefault<UpdateNotifier>& processDefault();

    // Shows one notice for version; choosing it opens downloadPage.
    virtual void announce(const QString& version, const QUrl& downloadPage) = 0;
};
