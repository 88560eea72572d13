// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

// The bounds every HTTP request of this program runs under, so that no
// server can keep a request pending or fill memory.
struct RequestLimits {
    // Longest silence while the request is under way.
    std::chrono::milliseconds idleTimeout { 30000 };
    // Longest the whole request may take, however steadily bytes arrive.
    std::chrono::milliseconds deadline { 60000 };
    // Largest response body accepted, declared or received.
    qint64 maximumResponseSize = 32 * 1024 * 1024;
};

namespace BoundedReply {

enum class Outcome {
    finished, // the reply finished by itself, successfully or not
    stalled, // aborted: nothing moved for longer than the idle timeout
    deadlineExceeded, // aborted: the request took longer than the deadline
    tooLarge, // aborted: the response is larger than the limit
};

// The limits `request` is to run under; BoundedNetworkAccessManager bounds
// its reply by them.
void setLimits(QNetworkRequest& request, RequestLimits limits);
// The limits set on `request`; none when it carries none of its own.
std::optional<RequestLimits> limitsOf(const QNetworkRequest& request);

// Aborts a reply just sent as soon as its declared length or the bytes
// received exceed the limit, nothing moves for the idle timeout, or the
// deadline passes. The caller keeps the reply.
void bound(QNetworkReply* reply, RequestLimits limits);
// Why a bounded reply ended: finished unless bound() aborted it.
Outcome outcomeOf(const QNetworkReply* reply);
// Waits until the reply has finished; one not bounded yet is bounded first,
// by its request's limits or the defaults.
QCoro::Task<Outcome> finish(QNetworkReply* reply);

} // namespace BoundedReply
