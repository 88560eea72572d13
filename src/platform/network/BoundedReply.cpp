// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/BoundedReply.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace BoundedReply {

// Bounds one HTTP request in two steps: prepare() puts the idle timeout on the request before it
// is sent, and finish() watches the resulting reply for size and total time. The watchers in
// finish() share one outcome; the first to object sets it and aborts, and the waiting coroutine
// returns it.
void prepare(QNetworkRequest& request, const RequestLimits& limits)
{
    request.setTransferTimeout(int(limits.idleTimeout.count()));
}

QCoro::Task<Outcome> finish(QNetworkReply* reply, RequestLimits limits)
{
    if (reply->isFinished())
        co_return Outcome::finished;
    // Shared, because the connected lambdas live as long as the reply, which may outlast this
    // coroutine's frame.
    const auto outcome = std::make_shared<Outcome>(Outcome::finished);
    const auto stop = [reply, outcome](Outcome why) {
        // The first reason wins; a reply that has already finished keeps its outcome.
        if (*outcome != Outcome::finished || reply->isFinished())
            return;
        *outcome = why;
        // abort() emits finished() itself, so the reason has to be stored before it.
        reply->abort();
    };
    const qint64 limit = limits.maximumResponseSize;
    // The declared length is known with the headers, before any of the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop] {
        bool known = false;
        const qint64 declared
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > limit)
            stop(Outcome::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [limit, stop](qint64 received, qint64 total) {
            // total is -1 while the length is unknown; then only received can pass the limit.
            if (received > limit || total > limit)
                stop(Outcome::tooLarge);
        });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(
        deadline, &QTimer::timeout, reply, [stop] { stop(Outcome::deadlineExceeded); });
    deadline->start(limits.deadline);
    co_await reply;
    deadline->stop();
    co_return *outcome;
}

} // namespace BoundedReply
