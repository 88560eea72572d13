// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/UpdateFeedSource.h"

#include "base/NetworkModule.h"

namespace {

// Like a feed that cannot be reached: the check stays silent.
class NoFeedSource final : public UpdateFeedSource {
public:
    QCoro::Task<FeedDownload::Result> fetch(QUrl) override { co_return FeedDownload::Result {}; }
};

UpdateFeedSource& builtInSource()
{
    if (UpdateFeedSource* fromModule
        = NetworkModule::installedBuiltIn(UpdateFeedSource::processDefault(), &builtInSource))
        return *fromModule;
    static NoFeedSource none;
    return none;
}

} // namespace

ProcessDefault<UpdateFeedSource>& UpdateFeedSource::processDefault()
{
    static ProcessDefault<UpdateFeedSource> slot(&builtInSource);
    return slot;
}
