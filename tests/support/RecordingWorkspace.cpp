// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingWorkspace.h"

RecordingWorkspace::RecordingWorkspace()
{
    Workspace::setShared(this);
}

RecordingWorkspace::~RecordingWorkspace()
{
    Workspace::setShared(nullptr);
}

bool RecordingWorkspace::openURL(const QUrl& url)
{
    opened << url;
    return true;
}
