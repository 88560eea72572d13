// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/IdentityError.h"

#include <QOAuthOobReplyHandler>

class LoopbackListener;

// The reply handler of the sign-in: its redirect URI is the loopback
// listener's, and it reads the token endpoint's answer, reporting a refused,
// failed or timed-out token request instead of only logging it. The listener
// itself is left to the flow, which decides what each request is shown.
class LoopbackReplyHandler final : public QOAuthOobReplyHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackReplyHandler)

public:
    // Listens on a free port of 127.0.0.1 at once; see isListening().
    explicit LoopbackReplyHandler(QObject* parent = nullptr);

    bool isListening() const;
    LoopbackListener* listener() const { return m_listener; }

    // The redirect URI, also after the listener has stopped: the token
    // request must repeat it exactly.
    QString callback() const override;

Q_SIGNALS:
    // The token endpoint refused the code, could not be reached or did not
    // answer in time; the description names no token.
    void tokenRequestFailed(const IdentityError& error);

protected:
    void networkReplyFinished(QNetworkReply* reply) override;

private:
    LoopbackListener* m_listener;
    QString m_callback;
};
