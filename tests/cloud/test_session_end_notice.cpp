// SPDX-License-Identifier: GPL-3.0-or-later
// A session the authentication emulator ends while Tallyra runs (the account
// deleted): the client signs out and the user gets one notice saying so.
#include "cloud/SessionEndNotice.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "support/AuthEmulator.h"
#include "support/AwaitTask.h"
#include "support/BlockingHttp.h"
#include "support/FakeNotificationServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

// Signs a fresh account in at the authentication emulator, deletes it there behind the client's
// back, and checks that the next token renewal signs the client out with exactly one notice. The
// notice is wired to the client before the sign-in, and the fake notification server exists before
// both, so nothing shown can be missed. The ID token links the steps: it authorises the deletion
// and is then handed back as the refused token.
class TestSessionEndNotice final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSessionTheServiceEndsIsToldOnce()
    {
        FakeNotificationServer notifications;
        FirebaseIdentityClient client(
            BackendOptions { u"demo-tallyra"_s, u"test-api-key"_s, u"client-id"_s, u"secret"_s });
        SessionEndNotice::follow(client);
        // A random subject gives each run an account of its own, so an earlier run's deletion
        // cannot interfere.
        const QString subject = u"ended-"_s + QUuid::createUuid().toString(QUuid::Id128);
        QObject context;
        bool signedIn = false;
        client.signIn(IdentityClient::googleCredential(
                          AuthEmulator::googleIdToken(subject, subject + u"@example.com"_s, u"U"_s),
                          u"access"_s),
            &context, [&](std::optional<AuthUser> user, std::optional<IdentityError>) {
                signedIn = user.has_value();
            });
        QTRY_VERIFY_WITH_TIMEOUT(signedIn, 10000);

        // Fetched while the account still exists, since the renewal fails once it is gone.
        const QString token = *awaitTask(client.idToken());
        const BlockingHttp::Response deleted = BlockingHttp::send("POST",
            QUrl(u"http://"_s + AuthEmulator::host()
                + u"/identitytoolkit.googleapis.com/v1/accounts:delete?key=test-api-key"_s),
            QJsonDocument(QJsonObject { { u"idToken"_s, token } }).toJson());
        QCOMPARE(deleted.status, 200);
        // The document store's refusal makes the client renew, which the service refuses.
        QCOMPARE(awaitTask(client.refreshedIdToken(token)), std::nullopt);
        QCOMPARE(client.currentUser(), std::nullopt);
        // The notice may arrive after the sign-out, so the first count is polled; the later one is
        // exact.
        QTRY_COMPARE(notifications.notices.size(), 1);
        QCOMPARE(notifications.notices.first().summary, SessionEndNotice::summary());
        QVERIFY(notifications.notices.first().body.contains(u"sign in again"_s));
        QTest::qWait(300); // no second notice follows
        QCOMPARE(notifications.notices.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSessionEndNotice)
#include "test_session_end_notice.moc"
