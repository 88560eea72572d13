// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/GrantRevocation.h"

#include "base/Console.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Posts a token to a revocation endpoint and tells whether the answer had a 2xx status. revoke()
// builds the form request, sets its limits and awaits it through BoundedReply::finish(); a failed
// request becomes one console line with the reason from whyNot(). The reply's owner deletes it
// with deleteLater(), because the coroutine may resume from one of the reply's own signals, where
// a plain delete would destroy the object that is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QByteArray form(const QString& token)
{
    QUrlQuery query;
    // Encoded first, so a '+' or '&' in the token stays part of its value.
    query.addQueryItem(u"token"_s, QString::fromLatin1(QUrl::toPercentEncoding(token)));
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

QString whyNot(BoundedReply::Outcome outcome, const QNetworkReply& reply)
{
    if (outcome != BoundedReply::Outcome::finished)
        return u"no answer in time"_s;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP response arrived.
    return status ? u"HTTP status %1"_s.arg(status) : u"not reachable"_s;
}

} // namespace

namespace GrantRevocation {

// The endpoint and token are taken by value, so the coroutine keeps its own copies while
// suspended.
QCoro::Task<bool> revoke(QNetworkAccessManager* network, QUrl endpoint, QString token)
{
    if (!network || !endpoint.isValid() || token.isEmpty())
        co_return false;
    QNetworkRequest request(endpoint);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The token goes to the configured endpoint only.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    BoundedReply::setLimits(request, limits);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network->post(request, form(token)));
    const BoundedReply::Outcome outcome = co_await BoundedReply::finish(reply.get());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (outcome == BoundedReply::Outcome::finished && status >= 200 && status < 300)
        co_return true;
    Console::tell(
        u"the Google grant was not revoked at sign-out ("_s + whyNot(outcome, *reply) + u')');
    co_return false;
}

} // namespace GrantRevocation
