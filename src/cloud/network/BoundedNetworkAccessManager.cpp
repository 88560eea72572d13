// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/BoundedNetworkAccessManager.h"

#include <QNetworkReply>
#include <QNetworkRequest>

BoundedNetworkAccessManager::BoundedNetworkAccessManager(RequestLimits limits, QObject* parent)
    : QNetworkAccessManager(parent)
    , m_limits(limits)
{
}

QNetworkReply* BoundedNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest& request, QIODevice* body)
{
    QNetworkRequest bounded(request);
    bounded.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, bounded, body);
    BoundedReply::bound(reply, m_limits);
    return reply;
}
