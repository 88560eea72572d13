// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/network/BoundedReply.h"
#include "cloud/signin/LoopbackListener.h"
#include "cloud/signin/SignInClient.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>

class BoundedNetworkAccessManager;
class LoopbackReplyHandler;
class QOAuth2AuthorizationCodeFlow;
class QTcpSocket;

// Where one sign-in goes and who it is for.
struct AuthorizationRequest {
    QString clientId;
    QString clientSecret; // of a "Desktop app" client: not confidential, never logged
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    std::chrono::milliseconds redirectTimeout { std::chrono::minutes(5) };
    // Of the token request, whose answer is a few kilobytes.
    RequestLimits tokenLimits { std::chrono::seconds(30), std::chrono::seconds(60), 64 * 1024 };
};

// One OAuth 2.0 authorization code flow for an installed application: PKCE
// (S256) and a random state, the browser sent to the authorization endpoint,
// the redirect taken once on a loopback port (or handed over as a URL), the
// code exchanged at the token endpoint. An answer without the right state is
// refused and the flow keeps waiting; the browser is shown how the sign-in
// ended. Ends exactly once with finished().
class AuthorizationFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthorizationFlow)

public:
    explicit AuthorizationFlow(AuthorizationRequest request, QObject* parent = nullptr);
    ~AuthorizationFlow() override;

    // Opens the browser; ends at once (queued) when that cannot be done.
    void start();
    // Completes the flow with a redirect's query, as the loopback would.
    void offer(const QVariantMap& redirect);
    // Ends the flow with `error` unless it has ended already.
    void cancel(const IdentityError& error);

    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void finished(std::optional<SignInResult> result, std::optional<IdentityError> error);

private:
    // The answer to show the browser, or none while the flow goes on.
    std::optional<LoopbackPage> inspectRedirect(const QVariantMap& redirect);
    void takeLoopbackRedirect(const QVariantMap& redirect, QTcpSocket* socket);
    void takeTokens();
    void end(std::optional<SignInResult> result, std::optional<IdentityError> error);

    AuthorizationRequest m_request;
    BoundedNetworkAccessManager* m_network;
    LoopbackReplyHandler* m_handler;
    QOAuth2AuthorizationCodeFlow* m_flow;
    QTimer m_timeout;
    QPointer<QTcpSocket> m_browser; // the redirect's connection, answered at the end
    QString m_state;
    QByteArray m_verifier;
    std::optional<IdentityError> m_error; // how it ended
    bool m_redirected = false;
    bool m_ended = false;
};
