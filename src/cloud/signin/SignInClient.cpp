// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/SignInClient.h"

#include "base/NetworkModule.h"
#include "cloud/signin/SignInError.h"

#include <QCoreApplication>

namespace {

// Stands in for the browser sign-in when the network module is not there:
// every sign-in fails, saying why.
class UnavailableSignInClient final : public SignInClient {
public:
    void setConfiguration(const SignInConfiguration& configuration) override
    {
        // Kept only for configuration() to return; signIn() fails whatever is set.
        m_configuration = configuration;
    }
    std::optional<SignInConfiguration> configuration() const override { return m_configuration; }
    void signIn(QObject*, QObject* context, Completion completion) override
    {
        const IdentityError error = SignInError::make(SignInError::unavailable,
            QCoreApplication::translate(
                "SignInClient", "Tallyra's network module is missing or could not be loaded."));
        // Queued, so the completion runs after signIn() has returned, as the interface promises,
        // and is dropped if the context is destroyed first.
        QMetaObject::invokeMethod(
            context, [completion, error] { completion(std::nullopt, error); },
            Qt::QueuedConnection);
    }
    bool handle(const QUrl&) override { return false; }

private:
    std::optional<SignInConfiguration> m_configuration;
};

// Prefers the client that the network module supplies and falls back on null. The fallback is a
// function static, built when first needed, so the returned reference outlives the call.
SignInClient& builtInClient()
{
    if (SignInClient* fromModule
        = NetworkModule::installedBuiltIn(SignInClient::processDefault(), &builtInClient))
        return *fromModule;
    static UnavailableSignInClient unavailable;
    return unavailable;
}

} // namespace

ProcessDefault<SignInClient>& SignInClient::processDefault()
{
    // Made on first use, so it does not depend on the order in which other files' statics are set
    // up. It receives the function, not a finished client.
    static ProcessDefault<SignInClient> slot(&builtInClient);
    return slot;
}
