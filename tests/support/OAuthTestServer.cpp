// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OAuthTestServer.h"

#include "support/BlockingHttp.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace OAuthTestServer {

// Asks the fixture's server for the revocation requests it recorded and returns their tokens in
// the order given. An entry without a token yields an empty string, and an answer that is not a
// JSON array gives an empty list.
QStringList revokedTokens()
{
    const BlockingHttp::Response response = BlockingHttp::send(
        "GET", QUrl(TestEnvironment::required("TALLYRA_OAUTH_SERVER") + u"/test/revocations"_s));
    QStringList tokens;
    for (const QJsonValue& request : QJsonDocument::fromJson(response.body).array())
        tokens << request.toObject().value(u"token").toString();
    return tokens;
}

} // namespace OAuthTestServer
