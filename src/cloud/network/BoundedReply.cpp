// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/BoundedReply.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace BoundedReply {
namespace {

QTimer* singleShot(QNetworkReply* reply, std::chrono::milliseconds interval)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->start(interval);
    return timer;
}

} // namespace

QCoro::Task<Outcome> finish(QNetworkReply* reply, RequestLimits limits)
{
    if (reply->isFinished())
        co_return Outcome::finished;
    const auto outcome = std::make_shared<Outcome>(Outcome::finished);
    const auto stop = [reply, outcome](Outcome why) {
        if (*outcome != Outcome::finished || reply->isFinished())
            return;
        *outcome = why;
        reply->abort();
    };
    QTimer* idle = singleShot(reply, limits.idleTimeout);
    QTimer* deadline = singleShot(reply, limits.deadline);
    QObject::connect(idle, &QTimer::timeout, reply, [stop] { stop(Outcome::stalled); });
    QObject::connect(
        deadline, &QTimer::timeout, reply, [stop] { stop(Outcome::deadlineExceeded); });

    const qint64 limit = limits.maximumResponseSize;
    const auto moved = [idle] { idle->start(); };
    // The declared length is known with the headers, before any of the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop, moved] {
        moved();
        bool known = false;
        const qint64 declared
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > limit)
            stop(Outcome::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [limit, stop, moved](qint64 received, qint64 total) {
            moved();
            if (received > limit || total > limit)
                stop(Outcome::tooLarge);
        });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, moved);
    co_await reply;
    idle->stop();
    deadline->stop();
    co_return *outcome;
}

} // namespace BoundedReply
