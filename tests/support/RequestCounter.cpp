// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RequestCounter.h"

#include "cloud/firestore/DocumentStore.h"
#include "cloud/network/BoundedNetworkAccessManager.h"

#include <QNetworkReply>

using namespace Qt::StringLiterals;

// Listens to the shared network manager's finished signal and notes the requests that originated
// from the given store, in the order they finish, whether they succeeded or not.
RequestCounter::RequestCounter(DocumentStore* store)
    : m_store(store)
{
    connect(&BoundedNetworkAccessManager::current(), &QNetworkAccessManager::finished, this,
        &RequestCounter::finished);
}

RequestCounter::~RequestCounter() = default;

void RequestCounter::finished(QNetworkReply* reply)
{
    // The manager is the process's: other clients' requests are not the store's.
    if (reply->request().originatingObject() != m_store)
        return;
    const QString path = reply->url().path();
    // The operation follows the last colon: a path ending in "documents:commit" is noted as
    // "commit". Without a colon the whole path is kept, and a GET is noted as "get" whatever its
    // path.
    const qsizetype colon = path.lastIndexOf(u':');
    if (reply->operation() == QNetworkAccessManager::GetOperation)
        m_requests.append(u"get"_s);
    else
        m_requests.append(colon >= 0 ? path.mid(colon + 1) : path);
}
