// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/network/BoundedReply.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Ends the Google grant of a signed-out account at the OAuth server's
// revocation endpoint (RFC 7009).
namespace GrantRevocation {

inline constexpr RequestLimits limits { std::chrono::seconds(10), std::chrono::seconds(15),
    64 * 1024 };

// Best effort: one bounded request that follows no redirect; a failure is
// one line on standard error, naming no token. Returns whether the server
// took it.
QCoro::Task<bool> revoke(QNetworkAccessManager* network, QUrl endpoint, QString token);

} // namespace GrantRevocation
