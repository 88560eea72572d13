// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/BlockingHttp.h"

#include "cloud/network/BoundedNetworkAccessManager.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace BlockingHttp {

// Makes a network manager for this one request and spins a nested event loop until the reply
// finishes, so the caller gets a plain value back. An HTTP error such as 404 comes back as its
// status and body; the error text is filled only when there was no status at all.
Response send(
    const QByteArray& method, const QUrl& url, const QByteArray& body, const Headers& headers)
{
    // Bounded as the program's own requests are (30 s of silence at most).
    BoundedNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QBuffer buffer;
    buffer.setData(body);
    QNetworkReply* reply = network.sendCustomRequest(request, method, &buffer);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit finished again, so entering the loop then
    // would hang.
    if (!reply->isFinished())
        loop.exec();
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (response.status == 0)
        response.error = reply->errorString();
    delete reply;
    return response;
}

} // namespace BlockingHttp
