// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/BoundedNetworkAccessManager.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Keeps one network access manager for the process and puts limits on each reply it creates.
// createRequest() takes them from the request itself, else from the newest entry in m_endpoints
// whose owner still lives, else from the defaults, and ties the reply to an owner object.
// limitEndpoint() fills that list, so it has to be called before the request it is meant for is
// sent.
QUrl withoutQuery(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Deletes `reply` when `owner` is destroyed first.
void endWith(QNetworkReply* reply, QObject* owner)
{
    // The reply is the connection's context, so a reply deleted first takes the connection with it
    // and is not deleted twice.
    QObject::connect(owner, &QObject::destroyed, reply, [reply] { delete reply; });
}

BoundedNetworkAccessManager& processManager()
{
    // Goes null when the application object deletes its child, so a later call makes a new manager
    // instead of returning a dangling one.
    static QPointer<BoundedNetworkAccessManager> instance;
    if (!instance)
        instance = new BoundedNetworkAccessManager(QCoreApplication::instance());
    return *instance;
}

} // namespace

BoundedNetworkAccessManager::BoundedNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BoundedNetworkAccessManager::~BoundedNetworkAccessManager() = default;

ProcessDefault<BoundedNetworkAccessManager>& BoundedNetworkAccessManager::processDefault()
{
    static ProcessDefault<BoundedNetworkAccessManager> slot(&processManager);
    return slot;
}

void BoundedNetworkAccessManager::limitEndpoint(
    const QUrl& endpoint, RequestLimits limits, QObject* owner)
{
    m_endpoints.removeIf([](const Endpoint& known) { return !known.owner; });
    m_endpoints.append(Endpoint { withoutQuery(endpoint), limits, owner });
}

// The result points into m_endpoints and holds only until limitEndpoint() next changes the list.
const BoundedNetworkAccessManager::Endpoint* BoundedNetworkAccessManager::endpointOf(
    const QUrl& url)
{
    const QUrl wanted = withoutQuery(url);
    // The latest first: a sign-in started again takes over the endpoint.
    for (auto known = m_endpoints.crbegin(); known != m_endpoints.crend(); ++known) {
        if (known->owner && known->url == wanted)
            return &*known;
    }
    return nullptr;
}

QNetworkReply* BoundedNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest& request, QIODevice* body)
{
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, body);
    std::optional<RequestLimits> limits = BoundedReply::limitsOf(request);
    QObject* owner = request.originatingObject();
    // Limits on the request win and leave its originating object as the owner; an endpoint match
    // replaces both.
    if (!limits) {
        if (const Endpoint* endpoint = endpointOf(request.url())) {
            limits = endpoint->limits;
            owner = endpoint->owner;
        }
    }
    if (owner)
        endWith(reply, owner);
    BoundedReply::bound(reply, limits.value_or(RequestLimits {}));
    return reply;
}
