// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/SyncState.h"

SyncStateBoard& SyncStateBoard::current()
{
    // Never destroyed: views may look at it while the application goes down.
    static SyncStateBoard* const board = new SyncStateBoard;
    return *board;
}

void SyncStateBoard::publish(const SyncState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
