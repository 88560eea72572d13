// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The signed-in account as the identity client reports it.
struct AuthUser {
    // Names the user's cloud documents.
    QString uid;
    std::optional<QString> displayName;
    std::optional<QString> email;

    bool operator==(const AuthUser&) const = default;
};
