// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/LoopbackReplyHandler.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

LoopbackReplyHandler::LoopbackReplyHandler(QObject* parent)
    : QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, parent)
{
    setCallbackPath(u"/oauth2callback"_s);
    setCallbackText(QCoreApplication::translate("SignInClient",
        "Tallyra has the answer of your sign-in. You can close this tab and return to Tallyra."));
    if (isListening())
        m_callback = QOAuthHttpServerReplyHandler::callback();
}

QString LoopbackReplyHandler::callback() const
{
    return m_callback;
}

void LoopbackReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
        && !json.value(u"access_token").toString().isEmpty()) {
        Q_EMIT tokensReceived(json.toVariantMap());
        return;
    }
    // Only the error code: the rest of the answer is the server's free text.
    static const QRegularExpression errorCode(u"^[A-Za-z0-9_.-]{1,64}$"_s);
    const QString error = json.value(u"error").toString();
    if (errorCode.match(error).hasMatch()) {
        Q_EMIT tokenRequestFailed(QCoreApplication::translate(
            "SignInClient", "The sign-in server refused the authorization code (%1).")
                                      .arg(error));
        return;
    }
    Q_EMIT tokenRequestFailed(status ? QCoreApplication::translate("SignInClient",
                                  "The sign-in server answered with HTTP status %1.")
                                           .arg(status)
                                     : QCoreApplication::translate("SignInClient",
                                         "The sign-in server could not be reached."));
}
