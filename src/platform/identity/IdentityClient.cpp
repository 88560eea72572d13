/*
 * Holds the signed-in state and reports it to listeners, and also settles which client the process
 * uses. setCurrentUser() stores the user and queues one report for each listener;
 * addAccountStateListener() queues the state of that moment, so a new listener needs no separate
 * first query. A queued report looks its handle up again on arrival, which is why removal also
 * silences reports already posted.
 */
#include "platform/identity/IdentityClient.h"

#include "platform/identity/SignedOutIdentityClient.h"

#include <algorithm>

namespace {

QPointer<IdentityClient>& swappedIn()
{
    static QPointer<IdentityClient> client;
    return client;
}

QPointer<IdentityClient>& configured()
{
    static QPointer<IdentityClient> client;
    return client;
}

} // namespace

IdentityClient::IdentityClient(QObject* parent)
    : QObject(parent)
{
}

IdentityClient::~IdentityClient() = default;

// Decided anew at each call: the swapped-in client, then the configured one, then the built-in
// one. Both slots are QPointers, so a client that is destroyed or set to null reads as null and
// the next choice takes over. Neither setter takes ownership.
IdentityClient& IdentityClient::defaultInstance()
{
    if (IdentityClient* client = swappedIn())
        return *client;
    if (IdentityClient* client = configured())
        return *client;
    static SignedOutIdentityClient builtIn;
    return builtIn;
}

void IdentityClient::setDefaultInstance(IdentityClient* client)
{
    swappedIn() = client;
}

void IdentityClient::setConfiguredInstance(IdentityClient* client)
{
    configured() = client;
}

IdentityClient::GoogleCredential IdentityClient::googleCredential(
    const QString& idToken, const QString& accessToken)
{
    return GoogleCredential { idToken, accessToken };
}

std::optional<AuthUser> IdentityClient::currentUser() const
{
    return m_currentUser;
}

IdentityClient::ListenerHandle IdentityClient::addAccountStateListener(
    QObject* context, AccountStateListener listener)
{
    Q_ASSERT(context);
    const ListenerHandle handle = m_nextHandle++;
    m_listeners.append(Listener { handle, context, std::move(listener) });
    // Drops the entry when its context dies, so setCurrentUser() does not post to a dead object.
    connect(
        context, &QObject::destroyed, this, [this, handle] { removeAccountStateListener(handle); });
    // This only posts: with context in the calling thread, the caller has the handle before the
    // first report runs.
    deliver(m_listeners.constLast(), m_currentUser);
    return handle;
}

void IdentityClient::removeAccountStateListener(ListenerHandle handle)
{
    m_listeners.removeIf([handle](const Listener& listener) { return listener.handle == handle; });
}

void IdentityClient::setCurrentUser(const std::optional<AuthUser>& user)
{
    m_currentUser = user;
    // There is no comparison with the old value, so setting the same user twice reports twice.
    for (const Listener& listener : std::as_const(m_listeners))
        deliver(listener, user);
}

void IdentityClient::deliver(const Listener& listener, const std::optional<AuthUser>& user)
{
    // Queued on the context, so a report never runs inside the call that made
    // it and is dropped if the context goes away first. A listener removed
    // before its report arrives hears nothing more.
    QPointer<IdentityClient> self = this;
    QMetaObject::invokeMethod(
        listener.context,
        [self, handle = listener.handle, call = listener.call, user] {
            if (self && self->isListening(handle))
                call(user);
        },
        Qt::QueuedConnection);
}

bool IdentityClient::isListening(ListenerHandle handle) const
{
    return std::any_of(m_listeners.cbegin(), m_listeners.cend(),
        [handle](const Listener& listener) { return listener.handle == handle; });
}
