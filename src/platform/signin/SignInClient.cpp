#include "platform/signin/SignInClient.h"

#include <QCoreApplication>
#include <QObject>

using namespace Qt::StringLiterals;

namespace {

// The client before an OAuth flow is installed: keeps the configuration,
// fails every sign-in and recognises no redirect.
class IdleSignInClient final : public SignInClient {
public:
    void setConfiguration(const SignInConfiguration& configuration) override
    {
        m_configuration = configuration;
    }
    std::optional<SignInConfiguration> configuration() const override { return m_configuration; }
    void signIn(QObject*, QObject* context, Completion completion) override
    {
        const IdentityError error { u"SignInClient"_s, 1,
            QCoreApplication::translate("SignInClient", "Google sign-in is not available.") };
        QMetaObject::invokeMethod(
            context, [completion, error] { completion(std::nullopt, error); },
            Qt::QueuedConnection);
    }
    bool handle(const QUrl&) override { return false; }

private:
    std::optional<SignInConfiguration> m_configuration;
};

SignInClient& idleClient()
{
    static IdleSignInClient idle;
    return idle;
}

} // namespace

ProcessDefault<SignInClient>& SignInClient::processDefault()
{
    static ProcessDefault<SignInClient> slot(&idleClient);
    return slot;
}
