// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StoreNotice.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifier/Notices.h"

using namespace Qt::StringLiterals;

void noticeUnsavedCounts(const UserDefaults& store)
{
    const QString location = store.unusableLocation();
    if (location.isEmpty())
        return;
    Notices::show(u"Tallyra is not saving your counts"_s,
        u"The store %1 cannot be opened. Counting goes on in memory; the counts are saved as soon as it can be opened."_s
            .arg(location));
}
