// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SyncStateText.h"

#include "base/Calendar.h"
#include "typing/SyncState.h"

#include <QLocale>

namespace {

// Turns a sync state into one translated line for the user. line() decides by phase and looks at
// the failure only while waiting; current() hands it the board's latest state. Times pass through
// Calendar's local conversion before the locale formats them.
QString shortTime(const QDateTime& moment)
{
    return QLocale().toString(Calendar::current().local(moment).time(), QLocale::ShortFormat);
}

} // namespace

QString SyncStateText::line(const SyncState& state)
{
    switch (state.phase) {
    case SyncState::Phase::signedOut:
        return {};
    case SyncState::Phase::syncing:
        return tr("Syncing…");
    case SyncState::Phase::synced:
        return tr("Synced at %1").arg(shortTime(state.lastSynced));
    case SyncState::Phase::waiting:
        break;
    }
    switch (state.failure) {
    case SyncState::Failure::signInAgain:
        return tr("Not synced: sign in again");
    case SyncState::Failure::noConnection:
        return tr("Not synced: no connection, trying again at %1")
            .arg(shortTime(state.nextAttempt));
    // A waiting state with no recorded failure shares the refused wording, so it still tells the
    // time of the next attempt.
    case SyncState::Failure::none:
    case SyncState::Failure::refused:
        break;
    }
    return tr("Not synced: the service refused it, trying again at %1")
        .arg(shortTime(state.nextAttempt));
}

QString SyncStateText::current()
{
    return line(SyncStateBoard::current().state());
}
