// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingApplication.h"

using namespace Qt::StringLiterals;

// The three actions pass their names to record(), which appends to calls before it runs onCall, so
// the callback already finds the current call in the list.
void RecordingApplication::activate()
{
    record(u"activate"_s);
}

void RecordingApplication::orderFrontStandardAboutPanel()
{
    record(u"about"_s);
}

void RecordingApplication::terminate()
{
    record(u"terminate"_s);
}

void RecordingApplication::record(const QString& call)
{
    calls << call;
    if (onCall)
        onCall(call);
}
