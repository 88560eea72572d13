// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AuthEmulator.h"

#include "support/BlockingHttp.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace AuthEmulator {

// Signs test accounts in at the authentication emulator over HTTP. signInWithGoogle builds an
// unsigned identity token with googleIdToken, posts it to the address given by host, and returns
// the account from the answer, or ends the process when sign-in fails.
QString host()
{
    return TestEnvironment::required("FIREBASE_AUTH_EMULATOR_HOST");
}

QString googleIdToken(const QString& subject, const QString& email, const QString& name)
{
    // Encodes one token segment as compact JSON in URL-safe base64 without padding, the form JWT
    // uses.
    const auto part = [](const QJsonObject& object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = part({ { u"alg"_s, u"none"_s }, { u"typ"_s, u"JWT"_s } });
    const QByteArray payload
        = part({ { u"sub"_s, subject }, { u"email"_s, email }, { u"email_verified"_s, true },
            { u"name"_s, name }, { u"iss"_s, u"https://accounts.google.com"_s } });
    // The signature segment is empty, but its dot stays because a JWT has three parts.
    return QString::fromLatin1(header + '.' + payload + '.');
}

EmulatorAccount signInWithGoogle(const QString& subject)
{
    // A generated subject is 32 hex digits without braces or dashes, so it also fits as the local
    // part of the email.
    const QString sub = subject.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : subject;
    const QString email = sub + u"@example.com"_s;
    // The token travels as a form-encoded string inside the JSON request, so it is escaped here on
    // its own.
    QUrlQuery postBody;
    postBody.addQueryItem(u"id_token"_s, googleIdToken(sub, email, u"Test User"_s));
    postBody.addQueryItem(u"providerId"_s, u"google.com"_s);
    const QJsonObject request { { u"postBody"_s, postBody.toString(QUrl::FullyEncoded) },
        { u"requestUri"_s, u"http://localhost"_s }, { u"returnSecureToken"_s, true },
        { u"returnIdpCredential"_s, true } };
    const QUrl url(u"http://"_s + host()
        + u"/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp?key=test-api-key"_s);
    const BlockingHttp::Response response
        = BlockingHttp::send("POST", url, QJsonDocument(request).toJson());
    const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    // A body that is not JSON gives an empty object, so it is caught by the missing token even
    // with status 200.
    if (response.status != 200 || answer.value(u"idToken").toString().isEmpty())
        qFatal(
            "auth emulator: sign-in failed with %d %s", response.status, response.body.constData());
    return EmulatorAccount { answer.value(u"localId").toString(),
        answer.value(u"idToken").toString(), answer.value(u"refreshToken").toString(), email };
}

} // namespace AuthEmulator
