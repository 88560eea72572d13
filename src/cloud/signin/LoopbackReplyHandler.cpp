// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/LoopbackReplyHandler.h"

#include "cloud/network/BoundedReply.h"
#include "cloud/signin/LoopbackListener.h"
#include "cloud/signin/SignInError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Joins the loopback listener to the sign-in's token request. The constructor starts the listener
// and fixes the redirect URI from its port, and networkReplyFinished() turns the token endpoint's
// reply into one signal, either tokensReceived or tokenRequestFailed. Replies that broke a time or
// size limit are sorted out before the body is read.
const auto callbackPath = u"/oauth2callback"_s;

} // namespace

LoopbackReplyHandler::LoopbackReplyHandler(QObject* parent)
    : QOAuthOobReplyHandler(parent)
    , m_listener(new LoopbackListener(callbackPath, this))
{
    if (m_listener->isListening())
        m_callback = u"http://127.0.0.1:%1%2"_s.arg(m_listener->port()).arg(callbackPath);
}

bool LoopbackReplyHandler::isListening() const
{
    return m_listener->isListening();
}

QString LoopbackReplyHandler::callback() const
{
    return m_callback;
}

void LoopbackReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    switch (BoundedReply::outcomeOf(reply)) {
    case BoundedReply::Outcome::stalled:
    case BoundedReply::Outcome::deadlineExceeded:
        Q_EMIT tokenRequestFailed(SignInError::make(SignInError::tokenRequestTimedOut,
            tr("The sign-in server did not answer the token request in time.")));
        return;
    case BoundedReply::Outcome::tooLarge:
        Q_EMIT tokenRequestFailed(SignInError::make(SignInError::tokenRequestFailed,
            tr("The sign-in server's answer to the token request was too large.")));
        return;
    case BoundedReply::Outcome::finished:
        break;
    }
    // Becomes 0 when no HTTP response arrived, which picks the "could not be reached" text at the
    // end.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object gives an empty object, so the lookups below yield empty
    // strings and need no parse check.
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    // A 200 answer without an access token is no success and falls through to the failures.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
        && !json.value(u"access_token").toString().isEmpty()) {
        Q_EMIT tokensReceived(json.toVariantMap());
        return;
    }
    // Only the error code: the rest of the answer is the server's free text.
    static const QRegularExpression errorCode(u"^[A-Za-z0-9_.-]{1,64}$"_s);
    const QString error = json.value(u"error").toString();
    // A missing error field is an empty string, which the pattern rejects, so the HTTP status is
    // reported instead.
    if (errorCode.match(error).hasMatch()) {
        // What a code that is too old, used already or from another clock gets.
        Q_EMIT tokenRequestFailed(SignInError::make(
            error == u"invalid_grant" ? SignInError::expired : SignInError::refused,
            tr("The sign-in server refused the authorization code (%1).").arg(error)));
        return;
    }
    Q_EMIT tokenRequestFailed(SignInError::make(SignInError::tokenRequestFailed,
        status ? tr("The sign-in server answered with HTTP status %1.").arg(status)
               : tr("The sign-in server could not be reached.")));
}
