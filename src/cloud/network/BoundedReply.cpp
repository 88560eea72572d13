// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/BoundedReply.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace BoundedReply {
namespace {

// Puts a size limit and two timers on a network reply and records on the reply itself why it was
// stopped. bound() starts the timers and hooks the reply's signals; outcomeOf() reads the recorded
// reason, taking a missing one as finished. finish() is the awaiting side: it bounds a reply that
// lacks the bound mark, then suspends until the reply is done. Limits travel with a request as a
// custom attribute.
constexpr const char* outcomeProperty = "tallyra.boundedReply.outcome";
constexpr const char* boundProperty = "tallyra.boundedReply.bound";
constexpr auto limitsAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

QTimer* singleShot(QNetworkReply* reply, std::chrono::milliseconds interval)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->start(interval);
    return timer;
}

} // namespace

void setLimits(QNetworkRequest& request, RequestLimits limits)
{
    request.setAttribute(limitsAttribute, QVariant::fromValue(limits));
}

std::optional<RequestLimits> limitsOf(const QNetworkRequest& request)
{
    const QVariant limits = request.attribute(limitsAttribute);
    if (!limits.canConvert<RequestLimits>())
        return std::nullopt;
    return limits.value<RequestLimits>();
}

void bound(QNetworkReply* reply, RequestLimits limits)
{
    reply->setProperty(boundProperty, true);
    if (reply->isFinished())
        return;
    const auto stop = [reply](Outcome why) {
        // The first reason wins: signals that arrive while or after the reply is aborted cannot
        // overwrite it.
        if (outcomeOf(reply) != Outcome::finished || reply->isFinished())
            return;
        // Stored before abort(), which emits finished() before it returns; a slot of that signal
        // asking outcomeOf() would otherwise read finished.
        reply->setProperty(outcomeProperty, int(why));
        reply->abort();
    };
    QTimer* idle = singleShot(reply, limits.idleTimeout);
    QTimer* deadline = singleShot(reply, limits.deadline);
    QObject::connect(idle, &QTimer::timeout, reply, [stop] { stop(Outcome::stalled); });
    QObject::connect(
        deadline, &QTimer::timeout, reply, [stop] { stop(Outcome::deadlineExceeded); });
    QObject::connect(reply, &QNetworkReply::finished, idle, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);

    const qint64 limit = limits.maximumResponseSize;
    // Restarts with the interval singleShot() set, so each sign of progress grants the full idle
    // timeout again. The deadline timer is not restarted.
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
            // An unknown length arrives as a total of -1, and then the received count alone
            // decides. A body of exactly the limit passes.
            if (received > limit || total > limit)
                stop(Outcome::tooLarge);
        });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, moved);
}

Outcome outcomeOf(const QNetworkReply* reply)
{
    const QVariant why = reply->property(outcomeProperty);
    return why.isValid() ? Outcome(why.toInt()) : Outcome::finished;
}

QCoro::Task<Outcome> finish(QNetworkReply* reply)
{
    // A second bound() would add another pair of timers and connections, hence the mark.
    if (!reply->property(boundProperty).toBool())
        bound(reply, limitsOf(reply->request()).value_or(RequestLimits {}));
    if (!reply->isFinished())
        co_await reply;
    co_return outcomeOf(reply);
}

} // namespace BoundedReply
