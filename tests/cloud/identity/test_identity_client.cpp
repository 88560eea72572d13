// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/SignedOutIdentityClient.h"
#include "support/FakeIdentityClient.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Reports = QList<std::optional<AuthUser>>;

// Checks how account-state listeners are called and which client is the current one, with
// FakeIdentityClient standing in for a real backend. Reports are queued: registering a listener
// and calling report() both return before the listener runs, and the event loop delivers later.
// The tests therefore look at the state before the loop has run, then poll until the expected
// reports have arrived.
const AuthUser alice { u"uid-alice"_s, u"Alice"_s, u"alice@example.com"_s };
// Has a uid but neither name nor email, so the optional fields are also compared while empty.
const AuthUser bob { u"uid-bob"_s, std::nullopt, std::nullopt };

} // namespace

class TestIdentityClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstReportComesAfterRegistration_data()
    {
        QTest::addColumn<std::optional<AuthUser>>("signedIn");
        QTest::newRow("signed out") << std::optional<AuthUser>();
        QTest::newRow("restored session") << std::optional<AuthUser>(alice);
    }

    void firstReportComesAfterRegistration()
    {
        QFETCH(std::optional<AuthUser>, signedIn);
        FakeIdentityClient client(signedIn);
        QObject context;
        Reports reports;
        client.addAccountStateListener(&context, [&](const auto& user) { reports.append(user); });
        // Registration must not call back directly, so a caller can finish its own setup before
        // the first report reaches it.
        QVERIFY(reports.isEmpty());
        QTRY_COMPARE(reports, Reports { signedIn });
        // One more round of events would bring out a duplicate of the first report.
        QCoreApplication::processEvents();
        QCOMPARE(reports.size(), 1);
    }

    void everyReportArrivesInOrder()
    {
        FakeIdentityClient client;
        QObject context;
        Reports reports;
        client.addAccountStateListener(&context, [&](const auto& user) { reports.append(user); });
        client.report(alice);
        client.report(alice);
        client.report(std::nullopt);
        client.report(bob);
        QVERIFY(reports.isEmpty());
        // Four calls to report() give five entries, because registration queued the initial
        // signed-out state first. The repeated alice must stay: equal reports are not merged.
        QTRY_COMPARE(reports, (Reports { std::nullopt, alice, alice, std::nullopt, bob }));
        QCOMPARE(client.currentUser(), bob);
    }

    void goneListenersHearNothing()
    {
        FakeIdentityClient client;
        auto context = std::make_unique<QObject>();
        QObject other;
        int removedCalls = 0, destroyedCalls = 0, keptCalls = 0;
        client.addAccountStateListener(context.get(), [&](const auto&) { ++destroyedCalls; });
        const auto removed
            = client.addAccountStateListener(&other, [&](const auto&) { ++removedCalls; });
        client.addAccountStateListener(&other, [&](const auto&) { ++keptCalls; });
        client.report(alice);
        // Both go before the pending reports are delivered.
        context.reset();
        client.removeAccountStateListener(removed);
        // The kept listener counts the initial report and alice, which makes 2; bob makes it 3.
        // Reaching these numbers proves that the queue was delivered, so the zeros below mean that
        // reports already pending for the two gone listeners were dropped.
        QTRY_COMPARE(keptCalls, 2);
        client.report(bob);
        QTRY_COMPARE(keptCalls, 3);
        QCOMPARE(destroyedCalls, 0);
        QCOMPARE(removedCalls, 0);
    }

    void defaultInstanceIsSignedOutUnlessSwapped()
    {
        QVERIFY(qobject_cast<SignedOutIdentityClient*>(&IdentityClient::current()));
        QCOMPARE(IdentityClient::current().currentUser(), std::nullopt);
        {
            FakeIdentityClient fake(alice);
            // Constructing the fake makes it the current client, and leaving the scope gives the
            // place back to the signed-out default.
            QCOMPARE(&IdentityClient::current(), &fake);
        }
        QVERIFY(qobject_cast<SignedOutIdentityClient*>(&IdentityClient::current()));
    }
};

QTEST_GUILESS_MAIN(TestIdentityClient)
#include "test_identity_client.moc"
