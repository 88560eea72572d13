// SPDX-License-Identifier: GPL-3.0-or-later
// Sign-in to the first synced write: from AuthManager::signInWithGoogle() to
// the end of the first commit of the sign-in merge, with a headless browser
// that consents at once, the OAuth server of the tests, and the
// authentication and Firestore emulators. Reports wall time and requests by
// kind. Uses the emulators named in the environment (FIRESTORE_EMULATOR_HOST,
// FIREBASE_AUTH_EMULATOR_HOST, TALLYRA_OAUTH_SERVER), starting the missing
// ones with tests/fixtures/emulator.sh for the run.
#include "EmulatorBenchmark.h"
#include "cloud/AuthManager.h"
#include "cloud/FirestoreService.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "cloud/signin/OAuthSignInClient.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/BlockingHttp.h"
#include "support/FakeApplication.h"
#include "support/FirestoreEmulator.h"
#include "support/HeadlessBrowser.h"
#include "support/MonitorStandIns.h"
#include "support/ReplacedDefault.h"
#include "support/RequestCounter.h"
#include "typing/KeyboardMonitor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The server reports its token requests as a JSON array that grows over the run, so callers
// subtract an earlier reading. A reply that is not a JSON array counts as 0.
int tokenRequests(const QString& server)
{
    return int(QJsonDocument::fromJson(
        BlockingHttp::send("GET", QUrl(server + u"/test/token-requests"_s)).body)
                   .array()
                   .size());
}

// Sets up one store, backend and browser, then signs in as a new subject in each iteration. Sums
// are kept by hand and divided at the end, so an iteration that times out adds nothing to the
// averages.
void signInToFirstSyncedWrite(benchmark::State& state)
{
    const QTimeZone zone("UTC");
    MonitorStandIns world(QDateTime::currentDateTimeUtc(), u"Bench"_s);
    world.useZone(zone);
    const TypingRecord yesterday(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        u"Bench"_s, world.calendar->addingDays(world.clock.now(), -1), 24, QList<qint64>(24, 1),
        DeviceInfo::current());
    // A local record from the day before gives the merge something to upload. Its total of 24
    // matches its hours, 24 times 1.
    world.store.store().setData(KeyboardMonitor::storageKey(yesterday), *yesterday.toJson());

    const QString server = qEnvironmentVariable("TALLYRA_OAUTH_SERVER");
    FirestoreEmulator emulator(u"demo-bench-sign-in"_s);
    emulator.reset();
    emulator.useAsDefault(nullptr);
    // Starts from the configuration in force, which must exist by now, and replaces only the two
    // OAuth endpoints.
    BackendOptions options = *BackendConfiguration::current();
    options.oauthAuthorizationEndpoint = QUrl(server + u"/authorize"_s);
    options.oauthTokenEndpoint = QUrl(server + u"/token"_s);
    BackendConfiguration::configure(options);

    // The session is kept nowhere here (no Secret Service), as on a machine without one.
    FirebaseIdentityClient identity(options, SessionKeychain(u"tallyra-bench"_s));
    const ReplacedDefault<IdentityClient> identityInstalled(
        IdentityClient::processDefault(), identity);
    DocumentStore::current().setAccessTokenProvider(identity.accessTokenProvider());
    int identityRequests = 0;
    // Counts replies, not sends: a request still in flight is not included. With identity as the
    // context object, the connection ends when identity does.
    QObject::connect(identity.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished,
        &identity, [&] { ++identityRequests; });
    OAuthSignInClient google;
    const ReplacedDefault<SignInClient> googleInstalled(SignInClient::processDefault(), google);
    HeadlessBrowser browser;
    FakeApplication application;
    QObject window;
    application.windowList = { &window };
    RequestCounter firestore(&DocumentStore::current());

    double milliseconds = 0, browserRequests = 0, tokenCalls = 0, identityCalls = 0,
           firestoreCalls = 0;
    qint64 iterations = 0;
    for (auto _ : state) {
        // A subject never used before, so no iteration signs in to the account of an earlier one.
        browser.subject = u"bench-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const int tokensBefore = tokenRequests(server);
        // Browser and token counts are differences against these readings, while the identity and
        // Firestore counts restart from zero.
        const qsizetype openedBefore = browser.opened.size() + browser.pages.size();
        identityRequests = 0;
        firestore.clear();
        // Built before the timer starts, so its construction stays out of ms_to_first_write.
        auto monitor = std::make_unique<KeyboardMonitor>(std::make_shared<FirestoreService>());
        AuthManager manager;
        QElapsedTimer timer;
        timer.start();
        manager.signInWithGoogle();
        if (!QTest::qWaitFor([&] { return firestore.count(u"commit"_s) >= 1; }, 30000)) {
            state.SkipWithError("no synced write");
            break;
        }
        // Taken before the extra wait below, so those 300 ms are missing from ms_to_first_write.
        // The time Google Benchmark prints covers the whole loop body and includes them.
        milliseconds += double(timer.nsecsElapsed()) / 1e6;
        QTest::qWait(300); // the user document's read and write, counted too
        browserRequests += double(browser.opened.size() + browser.pages.size() - openedBefore);
        tokenCalls += tokenRequests(server) - tokensBefore;
        identityCalls += identityRequests;
        firestoreCalls += double(firestore.requests().size());
        manager.signOut();
        ++iterations;
    }
    // At least 1, so a failure in the first iteration reports 0 instead of dividing 0 by 0.
    const double n = double(qMax<qint64>(iterations, 1));
    state.counters["ms_to_first_write"] = milliseconds / n;
    state.counters["browser_requests"] = browserRequests / n;
    state.counters["token_requests"] = tokenCalls / n;
    state.counters["identity_requests"] = identityCalls / n;
    state.counters["firestore_requests"] = firestoreCalls / n;
    // The document store outlives this function but identity does not, so its token provider is
    // removed first.
    DocumentStore::current().setAccessTokenProvider(nullptr);
}

// Real time, because a sign-in mostly waits on other processes, which CPU time would not show.
BENCHMARK(signInToFirstSyncedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication is constructed, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    using EmulatorBenchmark::Server;
    return EmulatorBenchmark::run(argc, argv, { Server::firestore, Server::auth, Server::oauth });
}
