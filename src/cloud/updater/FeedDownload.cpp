// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/FeedDownload.h"

#include "base/RegularFile.h"
#include "cloud/network/BoundedReply.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrentRun>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace FeedDownload {
namespace {

constexpr RequestLimits feedLimits { 30s, 60s, maximumSize };

struct Body {
    std::optional<QByteArray> bytes;
    QString problem;
};

QCoro::Task<Body> download(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkRequest request(url);
    // The feed carries no credential: it may have moved.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    BoundedReply::setLimits(request, feedLimits);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    const BoundedReply::Outcome outcome = co_await BoundedReply::finish(reply.get());
    switch (outcome) {
    case BoundedReply::Outcome::tooLarge:
        co_return Body { std::nullopt, u"it is larger than %1 bytes"_s.arg(maximumSize) };
    case BoundedReply::Outcome::stalled:
    case BoundedReply::Outcome::deadlineExceeded:
        co_return Body {}; // a slow network, not the feed's fault
    case BoundedReply::Outcome::finished:
        break;
    }
    if (reply->error() != QNetworkReply::NoError)
        co_return Body {};
    co_return Body { reply->readAll(), {} };
}

Body readLocal(const QString& path)
{
    // A feed file not there (yet) is like a server that cannot be reached.
    if (!QFileInfo::exists(path))
        return {};
    const ReadResult<QByteArray> read = RegularFile::read(path, maximumSize);
    return { read.toOptional(), read.error() };
}

} // namespace

QCoro::Task<Result> fetch(QNetworkAccessManager& network, QUrl url)
{
    Body body;
    if (url.isLocalFile())
        body = co_await QtConcurrent::run(readLocal, url.toLocalFile());
    else
        body = co_await download(network, url);
    Result result;
    result.problem = body.problem;
    if (body.bytes) {
        // Awaited into a variable first: used directly in the initializer, GCC 12
        // handed on a corrupted value.
        Appcast feed = co_await QtConcurrent::run(&Appcast::parse, *body.bytes);
        result.feed = std::move(feed);
    }
    co_return result;
}

} // namespace FeedDownload
