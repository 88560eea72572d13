// SPDX-License-Identifier: GPL-3.0-or-later
// A program whose network module is not there (this test links none and
// finds none where the module is looked for): the interfaces' stand-ins say
// so instead of failing silently or pretending to succeed.
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/DocumentStoreError.h"
#include "cloud/identity/IdentityClient.h"
#include "platform/network/NetworkReachability.h"
#include "support/AwaitTask.h"
#include "support/FakeApplication.h"
#include "support/FakeNotificationServer.h"
#include "support/OutputCapture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestWithoutNetworkModule final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        BackendConfiguration::configure(BackendOptions {
            u"demo-no-module"_s, u"test-api-key"_s, u"client-id.apps.example.com"_s, u"secret"_s });
    }

    // Told once, on the first use; later uses do not try again.
    void theUserIsToldOnceThatTheModuleIsMissing()
    {
        const OutputCapture errors(OutputCapture::Stream::error);
        QVERIFY(!IdentityClient::current().currentUser());
        QVERIFY(NetworkReachability::current().isOnline());
        const QStringList lines = errors.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"tallyra: the network module "_s)
                && lines.first().contains(u"signing in and syncing are off"_s),
            qPrintable(lines.first()));
    }

    void aSignInFailsWithANotice()
    {
        FakeApplication application;
        QObject window;
        application.windowList = { &window };
        FakeNotificationServer server;
        AuthManager manager;
        manager.signInWithGoogle();
        QTRY_COMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices[0].summary, u"Tallyra could not sign you in"_s);
        QVERIFY2(server.notices[0].body.contains(u"network module"_s),
            qPrintable(server.notices[0].body));
        QVERIFY(!manager.isLoggedIn());
    }

    void aDocumentWriteFailsAsUnavailable()
    {
        DocumentStore store(u"demo-no-module"_s);
        const std::optional<DocumentStoreError> failure
            = awaitFailure<DocumentStoreError>(store.setDocument(u"users/u1"_s, {}, true));
        QVERIFY(failure);
        QVERIFY(failure->isStoreError());
        QCOMPARE(failure->code(), int(StoreErrorCode::unavailable));
    }
};

QTEST_GUILESS_MAIN(TestWithoutNetworkModule)
#include "test_without_network_module.moc"
