// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/AccessTokenProvider.h"

// Completes with no token, so providers that cannot renew need no override.
QCoro::Task<std::optional<QString>> AccessTokenProvider::refreshedIdToken(QString)
{
    co_return std::nullopt;
}
