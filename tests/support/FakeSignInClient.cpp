// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeSignInClient.h"

#include <QObject>

// Parks the completion given to signIn() until the test calls finish(), while recording windows
// and URLs for later checks. One sign-in is held at a time, so a second signIn() replaces the
// first one's completion.
void FakeSignInClient::setConfiguration(const SignInConfiguration& configuration)
{
    m_configuration = configuration;
}

std::optional<SignInConfiguration> FakeSignInClient::configuration() const
{
    return m_configuration;
}

void FakeSignInClient::signIn(QObject* presentingWindow, QObject* context, Completion completion)
{
    presentedOn << presentingWindow;
    m_context = context;
    m_completion = std::move(completion);
}

bool FakeSignInClient::handle(const QUrl& url)
{
    handled << url;
    return recognise;
}

bool FakeSignInClient::isPending() const
{
    return bool(m_completion);
}

void FakeSignInClient::finish(
    const std::optional<SignInResult>& result, const std::optional<IdentityError>& error)
{
    // Emptied before the call, so isPending() is already false inside the completion and a
    // signIn() started there is kept. The answer is dropped if the context object has died.
    Completion completion = std::exchange(m_completion, {});
    if (completion && m_context)
        completion(result, error);
}
