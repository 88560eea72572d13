// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>

// Where the cloud copy stands, as the views tell the user.
struct SyncState {
    enum class Phase {
        signedOut, // nothing to tell
        syncing, // a write or the sign-in merge is on its way
        synced, // the last one succeeded, at lastSynced
        waiting, // the last one failed; the next try is at nextAttempt
    };
    // Why the last one failed.
    enum class Failure {
        none,
        noConnection, // the service could not be reached, or did not answer
        signInAgain, // the service refused the account's credentials
        refused, // the service answered with another error
    };

    Phase phase = Phase::signedOut;
    Failure failure = Failure::none;
    QDateTime lastSynced;
    QDateTime nextAttempt;

    bool operator==(const SyncState&) const = default;
};

Q_DECLARE_METATYPE(SyncState)

// The process's latest sync state, which every view shows. The record sync
// publishes it; a view that owns no sync of its own observes it here.
class SyncStateBoard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStateBoard)
    Q_PROPERTY(SyncState state READ state NOTIFY stateChanged)

public:
    static SyncStateBoard& current();

    const SyncState& state() const { return m_state; }
    void publish(const SyncState& state);

Q_SIGNALS:
    void stateChanged();

private:
    SyncStateBoard() = default;
    ~SyncStateBoard() override = default;

    SyncState m_state;
};
