// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>

class QNetworkReply;
class QNetworkRequest;

// The bounds every HTTP request of this program runs under, so that no
// server can keep a request pending or fill memory.
struct RequestLimits {
    // Longest silence while the transfer is under way.
    std::chrono::milliseconds idleTimeout { 30000 };
    // Longest the whole request may take, however steadily bytes arrive.
    std::chrono::milliseconds deadline { 60000 };
    // Largest response body accepted, declared or received.
    qint64 maximumResponseSize = 32 * 1024 * 1024;
};

namespace BoundedReply {

enum class Outcome {
    finished, // the reply finished by itself, successfully or not
    deadlineExceeded, // aborted: the request took longer than the deadline
    tooLarge, // aborted: the response is larger than the limit
};

// Sets the idle timeout on a request about to be sent.
void prepare(QNetworkRequest& request, const RequestLimits& limits);

// Waits until reply has finished, aborting it as soon as its declared
// length or the bytes received exceed the limit, or the deadline passes.
// The reply stays owned by the caller.
QCoro::Task<Outcome> finish(QNetworkReply* reply, RequestLimits limits);

} // namespace BoundedReply
