// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingWorkspace.h"

// Notes the address in opened and reports success without launching anything.
bool RecordingWorkspace::openURL(const QUrl& url)
{
    opened << url;
    return true;
}
