// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The signed-in session kept in the Secret Service (through QtKeychain, never
// a plain file): the refresh token and the account, one entry per user.
class SessionKeychain final {
public:
    struct Stored {
        AuthUser user;
        QString refreshToken;
        QString grantToken; // empty when there is none
    };
    // What a read found: the session, nothing, or why the keychain could not
    // be used (none of which names a token).
    struct Loaded {
        std::optional<Stored> session;
        std::optional<QString> error;
    };

    explicit SessionKeychain(QString service = QStringLiteral("tallyra"));

    QCoro::Task<Loaded> load() const;
    // Each returns why the keychain could not be used, or none.
    QCoro::Task<std::optional<QString>> save(Stored session) const;
    QCoro::Task<std::optional<QString>> remove() const;

private:
    QString m_service;
};
