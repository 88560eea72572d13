// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

/// Supplies the ID token that authorises document store requests as the
/// signed-in account.
class AccessTokenProvider {
public:
    virtual ~AccessTokenProvider() = default;

    /// The current ID token, refreshed as needed; none while nobody is signed
    /// in, in which case requests go out without authorisation.
    virtual QCoro::Task<std::optional<QString>> idToken() = 0;
    /// A token to try once more after the server refused `rejected` as
    /// unauthenticated; none (the default) when there is no other.
    virtual QCoro::Task<std::optional<QString>> refreshedIdToken(QString rejected);
};
