// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/updater/Appcast.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// Fetches and parses an update feed within bounds: at most maximumSize
// bytes, a deadline for the whole download, and the reading of local files
// and the parsing done off the main thread, so counting never waits on it.
namespace FeedDownload {

inline constexpr qint64 maximumSize = 4 * 1024 * 1024;

struct Result {
    std::optional<Appcast> feed; // none when nothing could be read
    QString problem; // why the feed was refused; empty for network failures
};

// url is an http(s) or file address.
QCoro::Task<Result> fetch(QNetworkAccessManager& network, QUrl url);

} // namespace FeedDownload
