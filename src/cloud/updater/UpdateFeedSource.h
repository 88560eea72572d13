// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "cloud/updater/FeedDownload.h"

// Where the updater reads its feed from. The built-in one downloads it
// (FeedDownload) in the network module; without the module nothing is read.
class UpdateFeedSource {
public:
    virtual ~UpdateFeedSource() = default;

    // The process-wide source; tests put in one of their own with a
    // ReplacedDefault over processDefault().
    static UpdateFeedSource& current() { return processDefault().instance(); }
    static ProcessDefault<UpdateFeedSource>& processDefault();

    // The feed at url, an http(s) or file address.
    virtual QCoro::Task<FeedDownload::Result> fetch(QUrl url) = 0;
};
