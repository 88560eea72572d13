// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifier/Notices.h"

#include "platform/PlatformBackends.h"

// Forwards both calls to the platform backend; show() does not ask available() first.
void Notices::show(const QString& summary, const QString& body)
{
    PlatformBackends::showNotice(summary, body);
}

bool Notices::available()
{
    return PlatformBackends::canShowNotices();
}
