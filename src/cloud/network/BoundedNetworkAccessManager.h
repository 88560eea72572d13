// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/network/BoundedReply.h"

#include <QNetworkAccessManager>

// A network access manager for requests that carry credentials, also those
// a library sends on our behalf: every reply runs under the same limits
// (BoundedReply), and no redirect is followed, so a credential never goes to
// a host other than the one it was meant for.
class BoundedNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundedNetworkAccessManager)

public:
    explicit BoundedNetworkAccessManager(RequestLimits limits, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(
        Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    RequestLimits m_limits;
};
