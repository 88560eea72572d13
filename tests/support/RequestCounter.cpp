// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RequestCounter.h"

#include "cloud/firestore/DocumentStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

RequestCounter::RequestCounter(DocumentStore* store)
{
    auto* network = store->findChild<QNetworkAccessManager*>();
    if (!network)
        qFatal("RequestCounter: the document store has no network access manager");
    connect(network, &QNetworkAccessManager::finished, this, &RequestCounter::finished);
}

RequestCounter::~RequestCounter() = default;

void RequestCounter::finished(QNetworkReply* reply)
{
    const QString path = reply->url().path();
    const qsizetype colon = path.lastIndexOf(u':');
    if (reply->operation() == QNetworkAccessManager::GetOperation)
        m_requests.append(u"get"_s);
    else
        m_requests.append(colon >= 0 ? path.mid(colon + 1) : path);
}
