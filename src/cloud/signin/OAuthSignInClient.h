// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/network/BoundedReply.h"
#include "cloud/signin/SignInClient.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class AuthorizationFlow;

// The Google sign-in through the system browser: an OAuth 2.0 authorization
// code flow for installed applications against the endpoints of the
// configured backend. At most one sign-in is pending; a redirect URL handed
// to the application with its own scheme completes it as the loopback would.
class OAuthSignInClient final : public QObject, public SignInClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OAuthSignInClient)

public:
    explicit OAuthSignInClient(QObject* parent = nullptr);
    ~OAuthSignInClient() override;

    void setConfiguration(const SignInConfiguration& configuration) override;
    std::optional<SignInConfiguration> configuration() const override;
    void signIn(QObject* presentingWindow, QObject* context, Completion completion) override;
    bool handle(const QUrl& url) override;

    // How long the browser has to come back (five minutes unless a test says).
    void setRedirectTimeout(std::chrono::milliseconds timeout) { m_redirectTimeout = timeout; }
    // The bounds of the token request (those of AuthorizationRequest unless a test says).
    void setTokenLimits(const RequestLimits& limits) { m_tokenLimits = limits; }
    bool isPending() const;

private:
    std::optional<SignInConfiguration> m_configuration;
    QPointer<AuthorizationFlow> m_pending;
    std::chrono::milliseconds m_redirectTimeout { std::chrono::minutes(5) };
    std::optional<RequestLimits> m_tokenLimits;
};
