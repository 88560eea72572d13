// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/network/RequestLimits.h"

#include <QCoroTask>

#include <optional>

class QNetworkReply;
class QNetworkRequest;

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
