// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

/// The hosted backend's project and OAuth client, as the `backend.json`
/// resource gives them.
struct BackendOptions {
    QString projectId;
    QString apiKey;
    QString oauthClientId;
    QString oauthClientSecret;
    // The OAuth 2.0 server; Google's unless `backend.json` names another.
    QUrl oauthAuthorizationEndpoint { QStringLiteral(
        "https://accounts.google.com/o/oauth2/v2/auth") };
    QUrl oauthTokenEndpoint { QStringLiteral("https://oauth2.googleapis.com/token") };
    QUrl oauthRevocationEndpoint { QStringLiteral("https://oauth2.googleapis.com/revoke") };
};

/// The process's hosted-backend configuration. Without a `backend.json` the
/// backend counts as not configured and cloud features stay off.
class BackendConfiguration final {
public:
    BackendConfiguration() = delete;

    /// Reads `backend.json` from the first place of searchPaths() that has
    /// one and makes it current. A malformed file is reported on standard
    /// error and leaves the backend not configured. Returns whether the
    /// backend is configured now.
    static bool configure();
    /// Makes `options` current (for callers that get them elsewhere).
    static void configure(const BackendOptions& options);
    /// The current configuration; none before a successful configure().
    static std::optional<BackendOptions> current();

    /// Where `backend.json` is looked for, in order: $XDG_CONFIG_HOME/tallyra/,
    /// then the installed resources (share/tallyra/ in the data directories
    /// and next to the executable).
    static QStringList searchPaths();
    /// The options a `backend.json` holds, or the failure saying why the
    /// file cannot be read or is malformed.
    static ReadResult<BackendOptions> read(const QString& path);
    /// The options in the text of a `backend.json`, or the failure saying
    /// why it is malformed.
    static ReadResult<BackendOptions> parse(const QByteArray& json);
};
