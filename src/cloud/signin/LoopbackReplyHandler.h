// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QOAuthHttpServerReplyHandler>

// The loopback listener on 127.0.0.1 that the browser is redirected to, and
// the reader of the token endpoint's answer. Unlike the stock handler it
// reports a refused or failed token request instead of only logging it.
class LoopbackReplyHandler final : public QOAuthHttpServerReplyHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackReplyHandler)

public:
    // Listens on a free port of 127.0.0.1 at once; see isListening().
    explicit LoopbackReplyHandler(QObject* parent = nullptr);

    // The redirect URI, also after the listener has stopped: the token
    // request must repeat it exactly.
    QString callback() const override;

Q_SIGNALS:
    // The token endpoint refused the code or could not be reached; the
    // description names no token.
    void tokenRequestFailed(const QString& description);

protected:
    void networkReplyFinished(QNetworkReply* reply) override;

private:
    QString m_callback;
};
