// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The test hooks of the `oauth` fixture's server (TALLYRA_OAUTH_SERVER).
namespace OAuthTestServer {

// The tokens its revocation endpoint was given, oldest first.
QStringList revokedTokens();

} // namespace OAuthTestServer
