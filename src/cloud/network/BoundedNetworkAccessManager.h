// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "cloud/network/BoundedReply.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

// The network access manager every HTTP request of this program goes
// through, also those a library sends on our behalf. Each reply is bounded
// (BoundedReply) by the limits its request carries, else by those set for
// its endpoint, else by the defaults. A redirect is followed only where the
// request asks for it, so a credential never goes to a host other than the
// one it was meant for. A reply ends with the request's originating object
// (QNetworkRequest::setOriginatingObject) if that goes first, as it would
// with a manager of the originator's own.
class BoundedNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundedNetworkAccessManager)

public:
    explicit BoundedNetworkAccessManager(QObject* parent = nullptr);
    ~BoundedNetworkAccessManager() override;

    // The process's one manager; tests put in one of their own with a
    // ReplacedDefault over processDefault().
    static BoundedNetworkAccessManager& current() { return processDefault().instance(); }
    static ProcessDefault<BoundedNetworkAccessManager>& processDefault();

    // Requests to `endpoint` (its query aside) that carry no limits of their
    // own, as a library builds them, run under `limits` and end with `owner`,
    // for as long as owner lives.
    void limitEndpoint(const QUrl& endpoint, RequestLimits limits, QObject* owner);

protected:
    QNetworkReply* createRequest(
        Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    struct Endpoint {
        QUrl url;
        RequestLimits limits;
        QPointer<QObject> owner;
    };
    const Endpoint* endpointOf(const QUrl& url);

    QList<Endpoint> m_endpoints;
};
