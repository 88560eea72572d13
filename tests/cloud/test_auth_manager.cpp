// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/AuthManager.h"
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "support/FakeApplication.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeSignInClient.h"
#include "support/FirestoreEmulator.h"
#include "support/OutputCapture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const AuthUser alice { u"uid-alice"_s, u"Alice"_s, u"alice@example.com"_s };
// Has neither display name nor email, so it exercises the fallback text in the name line.
const AuthUser nameless { u"uid-nameless"_s, std::nullopt, std::nullopt };
const IdentityError cancelled { u"SignInClient"_s, 1, u"The sign-in was cancelled."_s };

// Every change of a manager's two properties, in order, as "isLoggedIn=…"
// and "currentUser=…".
class StateLog final : public QObject {
public:
    // The values are read inside the handlers, so each entry shows what a listener would see at
    // the moment of the signal. Passing this object as the context ends the connections when the
    // log goes away.
    explicit StateLog(AuthManager& manager)
    {
        connect(&manager, &AuthManager::isLoggedInChanged, this, [this, &manager] {
            changes << (u"isLoggedIn="_s + (manager.isLoggedIn() ? u"true"_s : u"false"_s));
        });
        connect(&manager, &AuthManager::currentUserChanged, this, [this, &manager] {
            const std::optional<AuthUser> user = manager.currentUser();
            changes << (u"currentUser="_s + (user ? user->uid : u"none"_s));
        });
    }
    QStringList changes;
};

// Keeps only lines that begin with one of the two prefixes. Tests compare the whole resulting
// list, so an extra or repeated line from a manager fails them while unrelated output does not.
QStringList managerLines(const OutputCapture& capture)
{
    return capture.lines().filter(QRegularExpression(u"^(AuthManager: |ユーザー名 - )"_s));
}

// Passing std::nullopt builds a user that has an access token but no ID token, which is different
// from a result with no user at all.
SignInResult googleTokens(std::optional<QString> idToken = u"google-id-token"_s)
{
    return SignInResult { SignInUser { std::move(idToken), u"google-access-token"_s } };
}

} // namespace

// AuthManager over fake sign-in and identity clients, with the Firestore
// emulator behind its FirestoreService.
class TestAuthManager final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The emulator is reset because it is shared by the whole class. The current options are read
    // only after useAsDefault() and dereferenced unchecked, so a configuration must exist by then;
    // copying it changes the client ID and keeps the rest.
    void init()
    {
        m_emulator.reset();
        m_emulator.useAsDefault();
        BackendOptions options = *BackendConfiguration::current();
        options.oauthClientId = u"client-id.apps.example.com"_s;
        BackendConfiguration::configure(options);
        // Assigning the new window destroys the previous test's one, so the list has to be
        // refilled right after it. This also undoes a test that cleared the list.
        m_window = std::make_unique<QObject>();
        m_application.windowList = { m_window.get() };
    }

    // The identity client starts with alice already signed in. The manager still begins logged
    // out, because the listener's report arrives only once the event loop runs; attaching the log
    // before that lets it catch both changes, isLoggedIn first.
    void restoredSessionArrivesThroughTheListenerOnly()
    {
        FakeIdentityClient identity(alice);
        AuthManager manager;
        StateLog log(manager);
        QCOMPARE(manager.isLoggedIn(), false);
        QCOMPARE(manager.currentUser(), std::nullopt);
        QTRY_COMPARE(manager.currentUser(), alice);
        QCOMPARE(log.changes, (QStringList { u"isLoggedIn=true"_s, u"currentUser=uid-alice"_s }));
        // The restored path never fetches the name.
        QTest::qWait(300);
        QCOMPARE(manager.firestoreService()->userName(), std::nullopt);
    }

    void signInReachesEveryManagerButOnlyTheCallerFetchesTheName_data()
    {
        QTest::addColumn<AuthUser>("account");
        QTest::addColumn<QString>("line");
        QTest::newRow("with a display name") << alice << u"ユーザー名 - Alice"_s;
        QTest::newRow("without one") << nameless << u"ユーザー名 - 名前なし"_s;
    }

    // Two managers share one identity client, and only menu starts the sign-in. Both must end up
    // with the account, settings through its listener, but the name line and the Firestore name
    // belong to menu alone.
    void signInReachesEveryManagerButOnlyTheCallerFetchesTheName()
    {
        QFETCH(AuthUser, account);
        QFETCH(QString, line);
        FakeIdentityClient identity;
        identity.signInUser = account;
        FakeSignInClient signIn;
        AuthManager menu;
        AuthManager settings;
        OutputCapture capture;

        menu.signInWithGoogle();
        QCOMPARE(signIn.configuration()->clientId, u"client-id.apps.example.com"_s);
        QCOMPARE(signIn.presentedOn.size(), 1);
        QCOMPARE(signIn.presentedOn.first(), m_window.get());
        signIn.finish(googleTokens(), std::nullopt);

        QTRY_COMPARE(settings.currentUser(), account);
        // The emulator was emptied by init(), so the user has no document yet and the name becomes
        // the new-user text, even for alice, whose display name appears only in the log line.
        QTRY_COMPARE(menu.firestoreService()->userName(), u"新規ユーザー"_s);
        QCOMPARE(menu.isLoggedIn(), true);
        QCOMPARE(menu.currentUser(), account);
        QCOMPARE(settings.isLoggedIn(), true);
        QCOMPARE(settings.firestoreService()->userName(), std::nullopt);
        QCOMPARE(identity.credentials.size(), 1);
        QCOMPARE(identity.credentials.first().idToken, u"google-id-token"_s);
        QCOMPARE(identity.credentials.first().accessToken, u"google-access-token"_s);
        // Exactly one line is expected, which also proves that settings logged nothing.
        QCOMPARE(managerLines(capture), QStringList { line });
        // The name must be stored as well as held in memory: for alice the document read is
        // users/uid-alice.
        QCOMPARE(m_emulator.fields(u"users/"_s + account.uid)->value(u"name"_s),
            FieldValue(u"新規ユーザー"_s));
    }

    // The rows follow the sign-in step by step. The first four stop before the exchange, so no
    // credential may reach the identity client; only the refused exchange counts one.
    void failedStepsLogAndLeaveTheStateAlone_data()
    {
        QTest::addColumn<std::optional<SignInResult>>("google");
        QTest::addColumn<std::optional<IdentityError>>("googleError");
        QTest::addColumn<std::optional<IdentityError>>("firebaseError");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exchanges");
        const IdentityError refused { u"IdentityToolkit"_s, 400, u"refused"_s };
        QTest::newRow("cancelled")
            << std::optional<SignInResult>() << std::optional(cancelled)
            << std::optional<IdentityError>()
            << u"AuthManager: Googleサインインエラー - The sign-in was cancelled."_s << 0;
        // This row and the next two expect the same line for three depths of missing data: no
        // result, a result without a user, and a user without an ID token.
        QTest::newRow("no result")
            << std::optional<SignInResult>() << std::optional<IdentityError>()
            << std::optional<IdentityError>()
            << u"AuthManager: ユーザー情報またはIDトークンが取得できません"_s << 0;
        QTest::newRow("no user") << std::optional(SignInResult {}) << std::optional<IdentityError>()
                                 << std::optional<IdentityError>()
                                 << u"AuthManager: ユーザー情報またはIDトークンが取得できません"_s
                                 << 0;
        QTest::newRow("no ID token")
            << std::optional(googleTokens(std::nullopt)) << std::optional<IdentityError>()
            << std::optional<IdentityError>()
            << u"AuthManager: ユーザー情報またはIDトークンが取得できません"_s << 0;
        QTest::newRow("exchange refused")
            << std::optional(googleTokens()) << std::optional<IdentityError>()
            << std::optional(refused) << u"AuthManager: Firebaseサインインエラー - refused"_s << 1;
    }

    void failedStepsLogAndLeaveTheStateAlone()
    {
        QFETCH(std::optional<SignInResult>, google);
        QFETCH(std::optional<IdentityError>, googleError);
        QFETCH(std::optional<IdentityError>, firebaseError);
        QFETCH(QString, line);
        QFETCH(int, exchanges);
        FakeIdentityClient identity;
        identity.signInError = firebaseError;
        FakeSignInClient signIn;
        AuthManager manager;
        // Running the event loop before the log is attached keeps that first report out of the
        // recorded changes, so the list can be required to be empty.
        QTest::qWait(50); // the listener's first report
        StateLog log(manager);
        OutputCapture capture;

        manager.signInWithGoogle();
        signIn.finish(google, googleError);
        // The line is polled for because an answer to the exchange comes through the event loop,
        // while the earlier failures need no wait.
        QTRY_COMPARE(managerLines(capture), QStringList { line });
        QTest::qWait(100); // and nothing follows
        QCOMPARE(identity.credentials.size(), exchanges);
        QCOMPARE(log.changes, QStringList());
        QCOMPARE(manager.isLoggedIn(), false);
    }

    // The flag selects which requirement is missing, and also tells whether the sign-in client
    // should have been configured by the end.
    void withoutClientIdOrWindowNothingIsPresented_data()
    {
        QTest::addColumn<bool>("hasClientId");
        QTest::addColumn<QString>("line");
        QTest::newRow("no client id") << false << u"AuthManager: クライアントIDが見つかりません"_s;
        QTest::newRow("no window") << true << u"AuthManager: ウィンドウが見つかりません"_s;
    }

    void withoutClientIdOrWindowNothingIsPresented()
    {
        QFETCH(bool, hasClientId);
        QFETCH(QString, line);
        // Only one requirement is removed per row, so the logged line can be traced to it. Both
        // are put back by init() before the next row.
        if (!hasClientId) {
            BackendOptions options = *BackendConfiguration::current();
            options.oauthClientId.clear();
            BackendConfiguration::configure(options);
        } else {
            m_application.windowList.clear();
        }
        FakeIdentityClient identity;
        FakeSignInClient signIn;
        AuthManager manager;
        OutputCapture capture;
        manager.signInWithGoogle();
        // Compared without running the event loop: the refusal has to be logged before
        // signInWithGoogle() returns.
        QCOMPARE(managerLines(capture), QStringList { line });
        QVERIFY(!signIn.isPending());
        // The configuration made before looking for a window stays.
        QCOMPARE(signIn.configuration().has_value(), hasClientId);
    }

    // The tokens delivered after the release are valid, so an exchange would start if the
    // completion still acted for the destroyed manager. Neither a credential nor a log line may
    // appear.
    void aManagerReleasedDuringTheGoogleSignInDoesNothing()
    {
        FakeIdentityClient identity;
        FakeSignInClient signIn;
        auto manager = std::make_unique<AuthManager>();
        OutputCapture capture;
        manager->signInWithGoogle();
        manager.reset();
        signIn.finish(googleTokens(), std::nullopt);
        QTest::qWait(100); // no exchange starts
        QCOMPARE(identity.credentials.size(), 0);
        QCOMPARE(managerLines(capture), QStringList());
    }

    // Here the release comes one step later than in the previous test. Once the exchange is under
    // way it runs to its end: settings receives the user through its listener, and the name line
    // is still logged although menu is gone.
    void aManagerReleasedDuringTheExchangeStillSignsTheOthersIn()
    {
        FakeIdentityClient identity;
        identity.signInUser = alice;
        FakeSignInClient signIn;
        auto menu = std::make_unique<AuthManager>();
        AuthManager settings;
        OutputCapture capture;
        menu->signInWithGoogle();
        signIn.finish(googleTokens(), std::nullopt);
        // The exchange has started; its answer is still queued.
        QCOMPARE(identity.credentials.size(), 1);
        menu.reset();
        QTRY_COMPARE(settings.currentUser(), alice);
        QTRY_COMPARE(managerLines(capture), QStringList { u"ユーザー名 - Alice"_s });
    }

    // Signs in, fails to sign out, then signs out properly. Waiting for the Firestore name, rather
    // than for the login alone, gives the later checks a value that must survive.
    void signOutKeepsTheNameAndAFailureKeepsTheState()
    {
        FakeIdentityClient identity;
        identity.signInUser = alice;
        FakeSignInClient signIn;
        AuthManager manager;
        manager.signInWithGoogle();
        signIn.finish(googleTokens(), std::nullopt);
        QTRY_COMPARE(manager.firestoreService()->userName(), u"新規ユーザー"_s);

        identity.signOutError = IdentityError { u"IdentityClient"_s, 2, u"busy"_s };
        {
            // The inner scope limits the capture to the failed sign-out, leaving out the name line
            // logged during the sign-in.
            OutputCapture capture;
            manager.signOut();
            QCOMPARE(
                managerLines(capture), QStringList { u"AuthManager: サインアウトエラー - busy"_s });
        }
        QCOMPARE(manager.isLoggedIn(), true);
        QCOMPARE(manager.currentUser(), alice);

        identity.signOutError.reset();
        // Attached after the failed attempt, so it records the successful sign-out only.
        StateLog log(manager);
        manager.signOut();
        // There is no wait before this check, so both properties must change within signOut()
        // itself and not through the listener's later report.
        QCOMPARE(log.changes, (QStringList { u"isLoggedIn=false"_s, u"currentUser=none"_s }));
        QCOMPARE(manager.firestoreService()->userName(), u"新規ユーザー"_s);
        QTest::qWait(100); // the listener's report of none changes nothing more
        QCOMPARE(log.changes.size(), 2);
    }

private:
    FirestoreEmulator m_emulator { u"demo-test-auth-manager"_s };
    FakeApplication m_application;
    std::unique_ptr<QObject> m_window;
};

QTEST_GUILESS_MAIN(TestAuthManager)
#include "test_auth_manager.moc"
