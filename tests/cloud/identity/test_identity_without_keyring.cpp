// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "support/AuthEmulator.h"
#include "support/AwaitTask.h"
#include "support/FakeNotificationServer.h"
#include "support/OutputCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

// Without a Secret Service (a session bus where none runs) the session
// still works for this run, is kept nowhere, and one line says so.
class TestIdentityWithoutKeyring final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Signs in, waits until the client gives up on the keychain, and checks that the session goes
    // on working. It then searches the output and the home directory for the tokens, and a second
    // client must come up signed out.
    void theSessionLastsForThisRunOnly()
    {
        const BackendOptions backend { u"demo-tallyra"_s, u"test-api-key"_s, u"id"_s, u"s"_s };
        const QString subject = u"unkept-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString googleToken
            = AuthEmulator::googleIdToken(subject, subject + u"@example.com"_s, u"U"_s);
        QString idToken;
        FakeNotificationServer notifications;
        {
            // Both captures start before the client is built, so whatever it prints from its
            // construction on is searched for the tokens below.
            OutputCapture errors(OutputCapture::Stream::error);
            OutputCapture output;
            FirebaseIdentityClient client(backend);
            QSignalSpy unavailable(&client, &FirebaseIdentityClient::keychainUnavailable);
            std::optional<AuthUser> user;
            QObject context;
            // The callback ignores the error, so a refused sign-in shows up as a timeout of the
            // wait that follows.
            client.signIn(IdentityClient::googleCredential(googleToken, {}), &context,
                [&](std::optional<AuthUser> signedIn, std::optional<IdentityError>) {
                    user = signedIn;
                });
            QTRY_VERIFY_WITH_TIMEOUT(user.has_value(), 10000);
            // The missing service may be noticed well after the sign-in has succeeded, hence the
            // longer limit.
            QTRY_VERIFY_WITH_TIMEOUT(unavailable.size() == 1, 30000);
            // Asked for after the keychain has failed: the token must still be there, since the
            // session lives on in memory.
            idToken = *awaitTask(client.idToken());
            QCOMPARE(client.currentUser(), user);
            QTRY_COMPARE(notifications.notices.size(), 1);
            const QStringList lines = errors.lines();
            // Exactly one line, so the notice neither goes missing nor is repeated.
            QCOMPARE(lines.filter(u"the session lasts for this run only"_s).size(), 1);
            QCOMPARE(notifications.notices[0].summary,
                u"Your Tallyra sign-in lasts for this run only"_s);
            const QString everything = lines.join(u'\n') + output.lines().join(u'\n');
            QVERIFY(!everything.contains(idToken));
            QVERIFY(!everything.contains(googleToken));
        }
        // Nothing was written in the clear under the home directory.
        QDirIterator files(
            QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be read fails the test instead of being skipped, because it could
            // be the one that holds the token.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(idToken.toUtf8()), qPrintable(file.fileName()));
        }
        FirebaseIdentityClient restarted(backend);
        QSignalSpy finished(&restarted, &FirebaseIdentityClient::restoreFinished);
        restarted.restoreSession();
        // The restore has to report its end even though there is no store to read from; a caller
        // waiting for the signal would otherwise hang.
        QVERIFY(finished.wait(30000));
        QCOMPARE(restarted.currentUser(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestIdentityWithoutKeyring)
#include "test_identity_without_keyring.moc"
