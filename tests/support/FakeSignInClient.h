// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/signin/SignInClient.h"
#include "support/ReplacedDefault.h"

#include <QList>
#include <QPointer>
#include <QUrl>

// A sign-in client the test answers by hand. It is the shared client for as
// long as it lives.
class FakeSignInClient final : public SignInClient {
public:
    FakeSignInClient() = default;
    Q_DISABLE_COPY_MOVE(FakeSignInClient)

    void setConfiguration(const SignInConfiguration& configuration) override;
    std::optional<SignInConfiguration> configuration() const override;
    void signIn(QObject* presentingWindow, QObject* context, Completion completion) override;
    bool handle(const QUrl& url) override;

    // Whether a sign-in waits for finish().
    bool isPending() const;
    // Answers the pending sign-in (on the main thread, as the real one does).
    void finish(
        const std::optional<SignInResult>& result, const std::optional<IdentityError>& error);

    QList<QPointer<QObject>> presentedOn; // the window of every signIn()
    QList<QUrl> handled; // every URL offered to handle()
    bool recognise = true; // what handle() answers

private:
    std::optional<SignInConfiguration> m_configuration;
    QPointer<QObject> m_context;
    Completion m_completion;
    ReplacedDefault<SignInClient> m_installed { SignInClient::processDefault(), *this };
};
