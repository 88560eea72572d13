// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/IdentityClient.h"

#include "base/NetworkModule.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/SignedOutIdentityClient.h"

#include <memory>

namespace {

// The network module is loaded only once a backend is configured.
IdentityClient& builtInClient()
{
    if (BackendConfiguration::current()) {
        if (IdentityClient* fromModule
            = NetworkModule::installedBuiltIn(IdentityClient::processDefault(), &builtInClient))
            return *fromModule;
    }
    return SignedOutIdentityClient::shared();
}

} // namespace

IdentityClient::IdentityClient(QObject* parent)
    : QObject(parent)
{
}

IdentityClient::~IdentityClient() = default;

void IdentityClient::start() { }

ProcessDefault<IdentityClient>& IdentityClient::processDefault()
{
    static ProcessDefault<IdentityClient> slot(&builtInClient);
    return slot;
}

IdentityClient::GoogleCredential IdentityClient::googleCredential(
    const QString& idToken, const QString& accessToken, const QString& grantToken)
{
    return GoogleCredential { idToken, accessToken, grantToken };
}

std::optional<AuthUser> IdentityClient::currentUser() const
{
    return m_currentUser;
}

IdentityClient::ListenerHandle IdentityClient::addAccountStateListener(
    QObject* context, AccountStateListener listener)
{
    Q_ASSERT(context);
    // Queued on the context, so a report never runs inside the call that made
    // it and is dropped if the context goes away first. A listener removed
    // before its report arrives hears nothing more.
    const auto handle = std::make_shared<ListenerHandle>(0);
    const auto call = [self = QPointer(this), handle, listener = std::move(listener)](
                          const std::optional<AuthUser>& user) {
        if (self && self->isListening(*handle))
            listener(user);
    };
    *handle = m_listeners.add(
        connect(this, &IdentityClient::accountReported, context, call, Qt::QueuedConnection));
    connect(context, &QObject::destroyed, this,
        [this, removed = *handle] { removeAccountStateListener(removed); });
    QMetaObject::invokeMethod(
        context, [call, user = m_currentUser] { call(user); }, Qt::QueuedConnection);
    return *handle;
}

void IdentityClient::removeAccountStateListener(ListenerHandle handle)
{
    m_listeners.remove(handle);
}

bool IdentityClient::isListening(ListenerHandle handle) const
{
    return m_listeners.contains(handle);
}

void IdentityClient::setCurrentUser(const std::optional<AuthUser>& user)
{
    m_currentUser = user;
    Q_EMIT accountReported(user);
}
