// SPDX-License-Identifier: GPL-3.0-or-later
// Reachability through Qt's NetworkManager backend, against a NetworkManager
// of the test's own on a private system bus: online, offline and back.
#include "platform/linux/NetworkInformationReachability.h"
#include "support/PrivateBusConnection.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Used both as the bus name the fake owns and as the interface of its older signal. Q_CLASSINFO
// needs a literal and repeats the name, so the two have to change together.
const auto service = u"org.freedesktop.NetworkManager"_s;
const auto path = u"/org/freedesktop/NetworkManager"_s;
// These numbers are part of NetworkManager's D-Bus interface and are what Qt's backend reads, so
// they cannot be chosen freely.
constexpr uint connectedGlobal = 70;
constexpr uint disconnected = 20;
constexpr uint connectivityFull = 4;
constexpr uint connectivityNone = 1;

} // namespace

// The manager's state and connectivity, and their change signals (both the
// standard one and the manager's own older one).
class FakeNetworkManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
    Q_PROPERTY(QDBusObjectPath PrimaryConnection READ primaryConnection)

public:
    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds the properties already there. Without the name the test could show nothing, hence the
    // abort.
    FakeNetworkManager()
        : m_connection(QDBusConnection::SystemBus)
    {
        m_connection.bus().registerObject(path, this, QDBusConnection::ExportAllProperties);
        if (!m_connection.bus().registerService(service))
            qFatal("the fake NetworkManager could not own its name");
    }
    // Runs while m_connection is still alive, as members are destroyed after the destructor's
    // body.
    ~FakeNetworkManager() override { m_connection.bus().unregisterService(service); }

    uint state() const { return m_state; }
    uint connectivity() const { return m_connectivity; }
    // A lone slash is NetworkManager's way of saying that there is no such object.
    QDBusObjectPath primaryConnection() const { return QDBusObjectPath(u"/"_s); }

    // The fields change before the signals go out, so a client that answers a signal by reading
    // the properties gets the new values. The standard signal carries the interface name, the
    // changed values and a list of invalidated names; the older one carries the changed values
    // only.
    void set(uint state, uint connectivity)
    {
        m_state = state;
        m_connectivity = connectivity;
        const QVariantMap changed { { u"State"_s, state }, { u"Connectivity"_s, connectivity } };
        m_connection.emitSignal(path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s,
            { service, changed, QStringList() });
        m_connection.emitSignal(path, service, u"PropertiesChanged"_s, { changed });
    }

private:
    PrivateBusConnection m_connection;
    // The fake starts out online, which the test's first isOnline() check relies on.
    uint m_state = connectedGlobal;
    uint m_connectivity = connectivityFull;
};

class TestNetworkReachability final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsNetworkManager()
    {
        // Declared first, so that the name is owned before the backend looks for it and the fake
        // outlives the object that watches it.
        FakeNetworkManager manager;
        NetworkInformationReachability reachability({ u"networkmanager"_s });
        // Makes sure that the answers below come from this backend and not from another one.
        QCOMPARE(reachability.backendName(), u"networkmanager"_s);
        QVERIFY(reachability.isOnline());
        QSignalSpy changes(&reachability, &NetworkReachability::onlineChanged);

        manager.set(disconnected, connectivityNone);
        // The signals arrive through the event loop, so the check has to wait. set() sends the
        // news twice, yet one onlineChanged is expected per switch.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first().toBool(), false);
        QVERIFY(!reachability.isOnline());

        manager.set(connectedGlobal, connectivityFull);
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toBool(), true);
        QVERIFY(reachability.isOnline());
    }
};

QTEST_GUILESS_MAIN(TestNetworkReachability)
#include "test_network_reachability.moc"
