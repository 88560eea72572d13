// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/FirebaseSession.h"
#include "cloud/identity/IdentityClient.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

// The REST endpoints of Firebase Authentication: Identity Toolkit's
// accounts:signInWithIdp and the Secure Token service. With
// FIREBASE_AUTH_EMULATOR_HOST=host:port set at construction both go to that
// emulator over plain HTTP, as Firebase's own clients do. Failures are thrown
// as IdentityFailure, whose descriptions never hold a token.
class IdentityToolkit final {
    Q_DECLARE_TR_FUNCTIONS(IdentityToolkit)

public:
    IdentityToolkit(QString apiKey, QNetworkAccessManager* network);

    // Exchanges a Google credential for a session.
    QCoro::Task<FirebaseSession> signInWithIdp(IdentityClient::GoogleCredential credential);
    // A fresh ID token (and possibly a new refresh token) for `session`.
    QCoro::Task<FirebaseSession> refresh(FirebaseSession session);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    bool usesEmulator() const { return m_emulator; }

private:
    struct Answer;
    QCoro::Task<Answer> post(
        QUrl url, QByteArray contentType, QByteArray body, QStringList secrets);

    QString m_apiKey;
    QNetworkAccessManager* m_network;
    QUrl m_identityToolkit;
    QUrl m_secureToken;
    bool m_emulator = false;
    std::chrono::milliseconds m_timeout { 30000 };
};
