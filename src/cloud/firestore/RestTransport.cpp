// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/RestTransport.h"

#include "cloud/firestore/DocumentStoreError.h"
#include "cloud/firestore/RestError.h"
#include "cloud/network/BoundedNetworkAccessManager.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Sends one document store request over HTTP and hands back the body, or throws a store error. The
// request is given its headers, limits and owner before it goes to the shared network manager, and
// the coroutine then waits for a bounded outcome. Exceeded limits are turned into errors here;
// other failures go through RestError::fromResponse().
struct DeleteLater {
    // The coroutine may be resumed from one of the reply's own signals, where deleting the reply
    // directly would destroy an object still in use.
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<QByteArray> RestTransport::send(Request request)
{
    QNetworkRequest http(request.url);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (request.idToken && !request.idToken->isEmpty())
        http.setRawHeader("Authorization", "Bearer " + request.idToken->toUtf8());

    const RequestLimits limits = request.limits;
    BoundedReply::setLimits(http, limits);
    // Requests end with their owner; a redirect, which would carry the
    // credential elsewhere, is not followed (the API never sends one).
    http.setOriginatingObject(request.owner);
    BoundedNetworkAccessManager& network = BoundedNetworkAccessManager::current();
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.method == Method::get ? network.get(http) : network.post(http, request.body));
    QNetworkReply* raw = reply.get();
    // The reply is owned by the coroutine's frame across this wait, so it is released on return
    // and on each throw below.
    const BoundedReply::Outcome outcome = co_await BoundedReply::finish(raw);
    switch (outcome) {
    case BoundedReply::Outcome::finished:
        break;
    case BoundedReply::Outcome::tooLarge:
        throw DocumentStoreError::store(StoreErrorCode::resourceExhausted,
            u"The server's response is larger than %1 bytes."_s.arg(limits.maximumResponseSize));
    case BoundedReply::Outcome::stalled:
        throw DocumentStoreError::store(StoreErrorCode::unavailable,
            u"The server sent nothing for %1 ms."_s.arg(limits.idleTimeout.count()));
    // Reported as unavailable, like a stall, and not as the store's own deadlineExceeded code.
    case BoundedReply::Outcome::deadlineExceeded:
        throw DocumentStoreError::store(StoreErrorCode::unavailable,
            u"The server did not complete the request within %1 ms."_s.arg(
                limits.deadline.count()));
    }
    // Without a status the attribute is an invalid variant and reads as 0, which fails the 2xx
    // test below.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = raw->readAll();
    // Both tests are needed: a 302 that is not followed carries no network error, yet its body is
    // not a result.
    if (raw->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        co_return data;
    throw RestError::fromResponse(raw->error(), raw->errorString(), status, data);
}
