// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CountClient.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Asks a D-Bus service for a file descriptor, then adds up the numbers read from it whenever the
// event loop finds it readable, so the total grows only while events are processed. disconnect()
// gives up both the descriptor and the bus connection; the destructor goes through it too.
QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(u"app.tallyra.KeyCount1"_s, u"/app/tallyra/KeyCount1"_s,
        u"app.tallyra.KeyCount1"_s, method);
}

QDBusConnection connectTo(const QString& address)
{
    // connectToBus() hands back the existing connection for a name already in use, so a new number
    // per client keeps them apart.
    static int count = 0;
    return QDBusConnection::connectToBus(address, u"keycount-client-%1"_s.arg(++count));
}

} // namespace

CountClient::CountClient(const QString& address)
    : m_bus(connectTo(address))
{
}

CountClient::~CountClient()
{
    disconnect();
}

QString CountClient::subscribe()
{
    const QDBusMessage reply = m_bus.call(call(u"Subscribe"_s), QDBus::BlockWithGui, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorName();
    const int fd = reply.arguments().value(0).value<QDBusUnixFileDescriptor>().fileDescriptor();
    // The descriptor inside the reply is closed along with it; the duplicate belongs to this
    // client.
    m_fd = ::dup(fd);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        quint64 sum = 0;
        // A short or failed read leaves the total as it was.
        if (::read(m_fd, &sum, sizeof sum) == sizeof sum)
            m_received += sum;
    });
    return {};
}

bool CountClient::canSubscribe(QString* reason)
{
    const QDBusMessage reply = m_bus.call(call(u"CanSubscribe"_s), QDBus::BlockWithGui, 20000);
    if (reason)
        *reason = reply.arguments().value(1).toString();
    return reply.arguments().value(0).toBool();
}

void CountClient::disconnect()
{
    // The notifier goes first, so that it never watches a closed descriptor. The -1 set below
    // makes a second call harmless.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_bus.isConnected())
        QDBusConnection::disconnectFromBus(m_bus.name());
}
