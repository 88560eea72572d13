// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/AuthManager.h"
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "cloud/signin/OAuthSignInClient.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/AwaitTask.h"
#include "support/FakeApplication.h"
#include "support/FirestoreEmulator.h"
#include "support/HeadlessBrowser.h"
#include "support/MonitorStandIns.h"
#include "support/OAuthTestServer.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"
#include "support/TestEnvironment.h"
#include "typing/KeyboardMonitor.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Every file under `root` that holds one of `secrets`.
QStringList filesHolding(const QString& root, const QStringList& secrets)
{
    QStringList holding;
    // Hidden files are included because settings and caches under a home directory usually sit in
    // dot directories.
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is passed over, so an empty result speaks only for the
        // readable ones.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QString& secret : secrets) {
            // Every byte array contains the empty one, so an empty secret would report each file.
            // A file holding two secrets is listed twice.
            if (!secret.isEmpty() && content.contains(secret.toUtf8()))
                holding << file.fileName();
        }
    }
    return holding;
}

// Condenses the monitor's error for the message of a timed-out wait: "none", "kind N" for an error
// that did not come from the cloud, or "cloud N text" with the store's own description where there
// is one.
QString failureOf(const KeyboardMonitor& monitor)
{
    const std::optional<MonitorError> error = monitor.error();
    if (!error)
        return u"none"_s;
    const std::optional<FirestoreError>& cloud = error->firestoreError();
    if (!cloud)
        return u"kind %1"_s.arg(int(error->kind()));
    return u"cloud %1 %2"_s.arg(int(cloud->kind()))
        .arg(cloud->underlying() ? cloud->underlying()->localizedDescription() : QString());
}

} // namespace

// The whole road of a sign-in, with nothing faked but the keyboard: the
// OAuth server of the `oauth` fixture and a headless browser, the
// authentication and Firestore emulators, an unlocked Secret Service.
class TestSignInEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three stages share one Firestore project and one keychain: a first sign-in that syncs a
    // stored record, a restart that restores the session, and a sign-out that forgets it. Tokens
    // seen on the way are collected in secrets, and the end searches the output and the files for
    // them.
    void signInSyncsRestartRestoresSignOutForgets()
    {
        // A fixed zone and clock keep the record's date key the same on every machine.
        const QTimeZone tokyo("Asia/Tokyo");
        MonitorStandIns world(at("2026-03-10T09:00:00", tokyo), u"Studio"_s);
        world.useZone(tokyo);
        // Two days before 10 March is 8 March, well inside the 30 days the merge covers.
        const QDateTime twoDaysAgo = world.calendar->addingDays(world.clock.now(), -2);
        const TypingRecord stored(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            u"Studio"_s, twoDaysAgo, 7, QList<qint64>(24, 0), DeviceInfo::current());
        world.store.store().setData(KeyboardMonitor::storageKey(stored), *stored.toJson());

        // Held in optionals so that the failure handler can end the captures before this scope
        // does.
        std::optional<OutputCapture> output(std::in_place);
        std::optional<OutputCapture> errors(std::in_place, OutputCapture::Stream::error);
        // QtTest reports through the captured streams: show what they took.
        const auto showOnFailure = qScopeGuard([&] {
            if (!QTest::currentTestFailed())
                return;
            const QStringList lines = output->lines() + errors->lines();
            // Both captures have to end before the printing, or the lines would go back into the
            // captured stream. The copy above keeps their text.
            output.reset();
            errors.reset();
            for (const QString& line : lines)
                std::fprintf(stderr, "%s\n", qPrintable(line));
        });
        const QString server = TestEnvironment::required("TALLYRA_OAUTH_SERVER");
        m_emulator.reset();
        // Starts without a credential, so that writes are accepted only once the signed-in user's
        // token provider is set below.
        m_emulator.useAsDefault(nullptr);
        BackendOptions options = *BackendConfiguration::current();
        options.oauthAuthorizationEndpoint = QUrl(server + u"/authorize"_s);
        options.oauthTokenEndpoint = QUrl(server + u"/token"_s);
        options.oauthRevocationEndpoint = QUrl(server + u"/revoke"_s);
        // Has to come before the sign-in client is built, which is given no options of its own.
        BackendConfiguration::configure(options);

        QString uid;
        QStringList secrets;
        {
            FirebaseIdentityClient identity(options);
            const ReplacedDefault<IdentityClient> identityInstalled(
                IdentityClient::processDefault(), identity);
            DocumentStore::current().setAccessTokenProvider(identity.accessTokenProvider());
            OAuthSignInClient google;
            const ReplacedDefault<SignInClient> googleInstalled(
                SignInClient::processDefault(), google);
            HeadlessBrowser browser;
            // A subject never seen before means no user document yet, which leads to the creation
            // and the new-user name checked below.
            browser.subject = u"e2e-"_s + QUuid::createUuid().toString(QUuid::Id128);
            browser.name = u"-"_s;
            FakeApplication application;
            QObject window;
            application.windowList = { &window };

            auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
            // Two managers over one identity client: the sign-in starts in one, and the other must
            // learn of it.
            AuthManager menu;
            AuthManager settings;
            menu.signInWithGoogle();
            QTRY_VERIFY_WITH_TIMEOUT(settings.isLoggedIn(), 15000);
            uid = settings.currentUser()->uid;
            QTRY_COMPARE_WITH_TIMEOUT(
                menu.firestoreService()->userName(), u"新規ユーザー"_s, 15000);
            // Only the manager that started the sign-in looks the name up; the other shares the
            // login but not the name.
            QCOMPARE(settings.firestoreService()->userName(), std::nullopt);
            QCOMPARE(output->lines().filter(u"ユーザー名 - "_s),
                QStringList { u"ユーザー名 - 名前なし"_s });

            // The 30-day merge wrote the stored record under the user, as the user.
            const QString document = u"users/"_s + uid + u"/typing_records/"_s + stored.deviceId()
                + u'_' + stored.dateKey();
            QTRY_VERIFY2_WITH_TIMEOUT(m_emulator.fields(document).has_value(),
                qPrintable(u"sync status %1, error %2"_s.arg(int(monitor->syncStatus()))
                               .arg(failureOf(*monitor))),
                15000);
            // The count of 7 comes from the record saved before the monitor was created, so it
            // must have travelled from local storage to the server.
            QCOMPARE(m_emulator.fields(document)->value(u"dailyCount"_s), FieldValue(qint64(7)));
            QCOMPARE(m_emulator.fields(u"users/"_s + uid)->value(u"name"_s),
                FieldValue(u"新規ユーザー"_s));

            secrets << *awaitTask(identity.idToken());
            const SessionKeychain::Loaded kept = awaitTask(SessionKeychain().load());
            QVERIFY(kept.session);
            // The kept refresh token matters most in the later search, as it can obtain new ID
            // tokens.
            secrets << kept.session->refreshToken;
            monitor.reset();
        }

        // A restart: the session comes back through the listener only.
        {
            // A new client with nothing carried over in memory, so the keychain is where the
            // session has to come from.
            FirebaseIdentityClient identity(options);
            const ReplacedDefault<IdentityClient> identityInstalled(
                IdentityClient::processDefault(), identity);
            DocumentStore::current().setAccessTokenProvider(identity.accessTokenProvider());
            AuthManager menu;
            // The manager and this spy exist before the restore begins, so neither can miss its
            // outcome.
            QSignalSpy restored(&identity, &FirebaseIdentityClient::restoreFinished);
            identity.restoreSession();
            QVERIFY(restored.wait(15000));
            QTRY_COMPARE(menu.currentUser().value_or(AuthUser {}).uid, uid);
            QTest::qWait(300); // nor later
            // Restoring a session signs the user in without looking up the name, unlike a sign-in
            // through the manager.
            QCOMPARE(menu.firestoreService()->userName(), std::nullopt);
            secrets << *awaitTask(identity.idToken());

            // Signing out revokes the Google grant, which was kept in the keychain.
            const qsizetype revoked = OAuthTestServer::revokedTokens().size();
            menu.signOut();
            // The manager is logged out at once, while the revocation and the clearing of the
            // keychain finish later and are polled.
            QCOMPARE(menu.isLoggedIn(), false);
            QTRY_COMPARE(OAuthTestServer::revokedTokens().size(), revoked + 1);
            secrets << OAuthTestServer::revokedTokens().last();
            QTRY_VERIFY(!awaitTask(SessionKeychain().load()).session);
        }
        QCOMPARE(awaitTask(SessionKeychain().load()).session.has_value(), false);
        // The provider came from the identity client that has just been destroyed, so the store
        // must not keep it.
        DocumentStore::current().setAccessTokenProvider(nullptr);

        // No token went to the output, the error stream or any file in the clear.
        const QString printed = output->lines().join(u'\n') + errors->lines().join(u'\n');
        // Both ID tokens, the refresh token and the revoked Google token are looked for.
        for (const QString& secret : std::as_const(secrets))
            QVERIFY(!printed.contains(secret));
        QCOMPARE(filesHolding(QDir::homePath(), secrets), QStringList());
        QCOMPARE(filesHolding(QDir::tempPath(), secrets), QStringList());
    }

private:
    FirestoreEmulator m_emulator { u"demo-test-sign-in-end-to-end"_s };
};

QTEST_MAIN(TestSignInEndToEnd)
#include "test_sign_in_end_to_end.moc"
