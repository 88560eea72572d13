// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HeadlessBrowser.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Registers itself for http and https links, so a URL the program opens arrives in openUrl(),
// which asks the authorization server and hands the redirect to visit(). Everything runs
// asynchronously on the event loop, and tests follow it through opened, redirects and pages.
// QDesktopServices finds the slot by its name, so renaming openUrl() means changing the strings
// too.
HeadlessBrowser::HeadlessBrowser()
{
    QDesktopServices::setUrlHandler(u"http"_s, this, "openUrl");
    QDesktopServices::setUrlHandler(u"https"_s, this, "openUrl");
}

HeadlessBrowser::~HeadlessBrowser()
{
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void HeadlessBrowser::openUrl(const QUrl& url)
{
    opened << url;
    QUrl authorization = url;
    QUrlQuery query(authorization);
    query.addQueryItem(u"login_hint"_s, subject);
    query.addQueryItem(u"name"_s, name);
    authorization.setQuery(query);
    QNetworkRequest request(authorization);
    // Redirects are not followed automatically, so that the target can be recorded, rewritten or
    // dropped before anything reaches it.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        // Without a redirect, as after an error, the flow ends here and neither redirects nor
        // pages grows.
        if (!location.isValid())
            return;
        redirects << location;
        const QUrl next = rewriteRedirect ? rewriteRedirect(location) : location;
        if (!next.isEmpty())
            visit(next);
    });
}

void HeadlessBrowser::visit(const QUrl& url)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // Failed requests are recorded too; without an HTTP answer the attribute is missing and
        // toInt() gives 0.
        pages << Page { url, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->readAll() };
    });
}
