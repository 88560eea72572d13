// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/DocumentStoreError.h"
#include "support/AwaitTask.h"
#include "support/FakeHttpServer.h"
#include "support/FirestoreEmulator.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs document store operations against a local fake server and checks which store error, or
// which data, each scripted answer leads to. A typical test scripts the server, gets a store for
// its address from this helper, then lets failureOf run one operation and wait for its error, an
// empty result meaning success. The server's record of requests then shows what was really sent,
// and how often. The tests hand their server's address to the store directly, except the one
// without a backend, which goes through an environment variable and the process-wide
// configuration.
std::unique_ptr<DocumentStore> storeAt(const QString& hostAndPort)
{
    return FirestoreEmulator::storeAt(hostAndPort, u"demo-p"_s);
}

// Runs one kind of operation; "get", "query" or "commit".
std::optional<DocumentStoreError> failureOf(DocumentStore& store, const QString& operation)
{
    if (operation == u"get")
        return awaitFailure<DocumentStoreError>(store.getDocument(u"c/d"_s));
    if (operation == u"query")
        return awaitFailure<DocumentStoreError>(store.runQuery(Query(u"c"_s)));
    // Whatever is not "get" or "query" ends up here, so a mistyped operation name in a row would
    // run as a write instead of failing.
    return awaitFailure<DocumentStoreError>(store.setDocument(u"c/d"_s, { { u"a"_s, 1 } }, true));
}

// Hands out "stale" until the store reports it refused, then `renewed`.
class RenewingTokenProvider final : public AccessTokenProvider {
public:
    // An empty `renewed` stands for a provider that has no other token to offer.
    explicit RenewingTokenProvider(std::optional<QString> renewed)
        : m_renewed(std::move(renewed))
    {
    }
    // Stays "stale" even after a renewal, so a retry can only succeed with the token that
    // refreshedIdToken returned.
    QCoro::Task<std::optional<QString>> idToken() override { co_return u"stale"_s; }
    QCoro::Task<std::optional<QString>> refreshedIdToken(QString rejected) override
    {
        // Each call adds an entry, so the list shows both how often the store asked and which
        // token it reported.
        refused << rejected;
        co_return m_renewed;
    }
    QStringList refused;

private:
    std::optional<QString> m_renewed;
};

} // namespace

// What the document store makes of answers a real server gives only rarely,
// from a local fake server.
class TestDocumentStoreResponses final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badAnswersAreErrors_data();
    void badAnswersAreErrors();
    void queryResultsSkipWhatIsNotADocument();
    void requestsCarryTheTokenAndEncodedPaths();
    void errorDescriptionsNeverHoldTheToken();
    void aRefusedTokenIsRenewedOnce_data();
    void aRefusedTokenIsRenewedOnce();
    void hugeBodiesAreRefused();
    void slowOrOversizedAnswersEndEarly_data();
    void slowOrOversizedAnswersEndEarly();
    void silentServersTimeOut();
    void refusedConnectionsAreUnavailable();
    // Qt Test runs slots in the order of declaration. This one comes last because it leaves an
    // environment variable and a configured backend behind for the rest of the process.
    void withoutBackendEveryOperationFails();
};

void TestDocumentStoreResponses::badAnswersAreErrors_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("headers");
    // Canonical status codes as plain numbers: 2 unknown, 7 permission denied, 13 internal, 14
    // unavailable.
    QTest::addColumn<int>("code");
    // HTTP 200 alone is not success: a body that does not parse has to become an error, not an
    // empty document.
    QTest::newRow("document not JSON")
        << u"get"_s << 200 << QByteArray("<html>") << QByteArray() << 13;
    QTest::newRow("document an array")
        << u"get"_s << 200 << QByteArray("[1]") << QByteArray() << 13;
    // A query is answered with an array and a document with an object, so this row and the one
    // before it swap the two shapes.
    QTest::newRow("query result an object")
        << u"query"_s << 200 << QByteArray(R"({"a":1})") << QByteArray() << 13;
    // Taking this for success would report a write as stored that never reached the database.
    QTest::newRow("commit answered by a portal page")
        << u"commit"_s << 200 << QByteArray("<html>") << QByteArray() << 13;
    // The target is another port, so the request count below could not reveal a followed redirect.
    // The code does: a refused connection there would give 14, not 2.
    QTest::newRow("redirect is not followed")
        << u"get"_s << 302 << QByteArray()
        << QByteArray("Location: http://127.0.0.1:1/elsewhere\r\n") << 2;
    QTest::newRow("denied")
        << u"commit"_s << 403
        << QByteArray(R"({"error":{"code":403,"status":"PERMISSION_DENIED","message":"no"}})")
        << QByteArray() << 7;
    // With no body to read a status from, HTTP 503 alone has to lead to 14.
    QTest::newRow("unavailable without body")
        << u"query"_s << 503 << QByteArray() << QByteArray() << 14;
}

void TestDocumentStoreResponses::badAnswersAreErrors()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, headers);
    QFETCH(int, code);
    FakeHttpServer server;
    server.respond(status, body, headers);
    const auto store = storeAt(server.hostAndPort());
    const std::optional<DocumentStoreError> error = failureOf(*store, operation);
    QVERIFY(error);
    QCOMPARE(error->domain(), DocumentStoreError::storeDomain());
    QCOMPARE(error->code(), code);
    // One request per operation: even the 503 row must not be retried behind the caller's back.
    QCOMPARE(server.requests().size(), 1);
}

void TestDocumentStoreResponses::queryResultsSkipWhatIsNotADocument()
{
    FakeHttpServer server;
    // Of the four entries only the last holds a document object; the others have a number, no
    // document at all, or are plain text. Its field "odd" has a kind that cannot be read, which
    // must cost that field and not the document.
    server.respond(200,
        R"([{"document":5},{"readTime":"2024-01-01T00:00:00Z"},"junk",)"
        R"({"document":{"name":"projects/demo-p/databases/(default)/documents/c/a",)"
        R"("fields":{"n":{"integerValue":"1"},"odd":{"geoPointValue":{}}}}}])");
    const auto store = storeAt(server.hostAndPort());
    const QList<DocumentSnapshot> found = awaitTask(store->runQuery(Query(u"c"_s)));
    QCOMPARE(found.size(), 1);
    // The path is relative: the prefix up to "/documents/" in the server's name is gone.
    QCOMPARE(found.first().path, u"c/a"_s);
    QCOMPARE(found.first().fields, (FieldMap { { u"n"_s, 1 } }));
}

void TestDocumentStoreResponses::requestsCarryTheTokenAndEncodedPaths()
{
    FakeHttpServer server;
    server.respond(200, R"({"fields":{}})");
    const auto store = storeAt(server.hostAndPort());
    // Sent before a provider is set, so this request must go out without a token. The blank,
    // percent sign and question mark are there to be escaped, while the slashes must remain
    // separators.
    awaitTask(store->getDocument(u"users/a b/c/d%?"_s));
    // The provider is set on a store already in use and has to count from the next request on.
    store->setAccessTokenProvider(std::make_shared<FixedTokenProvider>(u"id-token-1"_s));
    awaitTask(store->getDocument(u"users/u/c/d"_s));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests()[0].target,
        QByteArray("/v1/projects/demo-p/databases/(default)/documents/users/a%20b/c/d%25%3F"));
    QCOMPARE(server.requests()[0].header("Authorization"), QByteArray());
    QCOMPARE(server.requests()[1].header("Authorization"), QByteArray("Bearer id-token-1"));
}

void TestDocumentStoreResponses::errorDescriptionsNeverHoldTheToken()
{
    FakeHttpServer server;
    // The server's message quotes the token. Error descriptions are often taken from that message
    // and end up in logs, so copying it unchanged would leak the token.
    server.respond(
        401, R"({"error":{"status":"UNAUTHENTICATED","message":"token id-token-2 has expired"}})");
    const auto store = storeAt(server.hostAndPort());
    store->setAccessTokenProvider(std::make_shared<FixedTokenProvider>(u"id-token-2"_s));
    const std::optional<DocumentStoreError> error = failureOf(*store, u"get"_s);
    QVERIFY(error);
    QCOMPARE(error->code(), int(StoreErrorCode::unauthenticated));
    QVERIFY2(!error->localizedDescription().contains(u"id-token-2"),
        qPrintable(error->localizedDescription()));
    // what() is checked on its own because generic exception handlers print it rather than the
    // description.
    QVERIFY(!QByteArray(error->what()).contains("id-token-2"));
}

void TestDocumentStoreResponses::hugeBodiesAreRefused()
{
    FakeHttpServer server;
    // The body is a valid empty array padded to 200002 bytes, against a limit of 65536. Without
    // the limit the query would succeed with no documents, so the error can only come from the
    // size.
    server.respond(200, "[" + QByteArray(200000, ' ') + "]");
    const auto store = storeAt(server.hostAndPort());
    store->setMaximumResponseSize(64 * 1024);
    const std::optional<DocumentStoreError> error = failureOf(*store, u"query"_s);
    QVERIFY(error);
    QCOMPARE(error->code(), int(StoreErrorCode::resourceExhausted));
}

void TestDocumentStoreResponses::slowOrOversizedAnswersEndEarly_data()
{
    QTest::addColumn<bool>("drip");
    QTest::addColumn<int>("code");
    // Bytes keep coming, so only a deadline on the whole request ends it.
    QTest::newRow("drip") << true << int(StoreErrorCode::unavailable);
    // Refused on the headers, before the deadline and without waiting for the body.
    QTest::newRow("declared too large") << false << int(StoreErrorCode::resourceExhausted);
}

void TestDocumentStoreResponses::slowOrOversizedAnswersEndEarly()
{
    QFETCH(bool, drip);
    QFETCH(int, code);
    FakeHttpServer server;
    // The declared 104857600 bytes are measured against the store's default size limit, as this
    // test sets none; raising that default above it would break the row.
    if (drip)
        server.drip(QByteArray(10000, ' ') + "{}", std::chrono::milliseconds(20));
    else
        server.declareLength(100 * 1024 * 1024);
    const auto store = storeAt(server.hostAndPort());
    // Ten seconds is longer than the whole test may take, so the drip row can only pass through
    // the 1.5 second deadline, not through this timeout.
    store->setTimeout(std::chrono::seconds(10));
    store->setDeadline(std::chrono::milliseconds(1500));
    QElapsedTimer clock;
    clock.start();
    const std::optional<DocumentStoreError> error = failureOf(*store, u"commit"_s);
    QVERIFY(error);
    QCOMPARE(error->code(), code);
    // Five seconds leaves slow machines room above the 1.5 second deadline, yet stays well below
    // the ten second timeout.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestDocumentStoreResponses::silentServersTimeOut()
{
    FakeHttpServer server;
    server.hang();
    const auto store = storeAt(server.hostAndPort());
    // Shortened so that the test does not have to sit through the default timeout.
    store->setTimeout(std::chrono::milliseconds(300));
    const std::optional<DocumentStoreError> error = failureOf(*store, u"commit"_s);
    QVERIFY(error);
    QCOMPARE(error->domain(), DocumentStoreError::storeDomain());
    QCOMPARE(error->code(), int(StoreErrorCode::unavailable));
}

void TestDocumentStoreResponses::refusedConnectionsAreUnavailable()
{
    // Listening on port 0 lets the system choose a free port. The probe closes at the end of the
    // inner scope, which leaves a port number where nothing listens and connections are refused.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const auto store = storeAt(u"127.0.0.1:%1"_s.arg(port));
    // All three share one store, so a refused connection must not change how the next operation
    // fails.
    for (const QString& operation : { u"get"_s, u"query"_s, u"commit"_s }) {
        const std::optional<DocumentStoreError> error = failureOf(*store, operation);
        QVERIFY(error);
        QCOMPARE(error->domain(), DocumentStoreError::storeDomain());
        QCOMPARE(error->code(), int(StoreErrorCode::unavailable));
    }
}

void TestDocumentStoreResponses::withoutBackendEveryOperationFails()
{
    FakeHttpServer server;
    // Points the emulator address at the fake server before the shared store is fetched, so a
    // request sent too early would be counted there.
    qputenv("FIRESTORE_EMULATOR_HOST", server.hostAndPort().toUtf8());
    // Precondition: nothing earlier in this process may have configured a backend.
    QVERIFY(!BackendConfiguration::current());
    // The pointer is kept across the later configuration to show that callers need not fetch the
    // store again.
    DocumentStore* store = &DocumentStore::current();
    QVERIFY(store);
    QCOMPARE(store->projectId(), std::nullopt);
    WriteBatch batch;
    batch.remove(u"c/d"_s);
    // The initializers run in order and each one waits for its result, so the four operations
    // never overlap.
    const std::optional<DocumentStoreError> errors[] = {
        awaitFailure<DocumentStoreError>(store->getDocument(u"c/d"_s)),
        awaitFailure<DocumentStoreError>(store->runQuery(Query(u"c"_s))),
        awaitFailure<DocumentStoreError>(store->setDocument(u"c/d"_s, {}, false)),
        awaitFailure<DocumentStoreError>(store->commit(batch)),
    };
    for (const std::optional<DocumentStoreError>& error : errors) {
        QVERIFY(error);
        QCOMPARE(error->domain(), DocumentStoreError::storeDomain());
        QCOMPARE(error->code(), int(StoreErrorCode::failedPrecondition));
    }
    // The failures come from the store itself; nothing was sent, although a server was reachable.
    QCOMPARE(server.requests().size(), 0);

    // Configured later, the same handle reaches the project.
    server.respond(200, R"({"fields":{"a":{"integerValue":"1"}}})");
    BackendConfiguration::configure(BackendOptions { u"demo-later"_s, u"k"_s, u"i"_s, u"s"_s });
    QCOMPARE(awaitTask(store->getDocument(u"c/d"_s)).fields, (FieldMap { { u"a"_s, 1 } }));
    // The project in the path is the one configured a moment ago, so the store cannot have fixed
    // it when the handle was fetched.
    QCOMPARE(server.requests().first().target,
        QByteArray("/v1/projects/demo-later/databases/(default)/documents/c/d"));
}

void TestDocumentStoreResponses::aRefusedTokenIsRenewedOnce_data()
{
    QTest::addColumn<std::optional<QString>>("renewed");
    // The Authorization headers expected at the server, in order; their number is also the number
    // of requests.
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("renewed") << std::optional(u"fresh"_s)
                             << QByteArrayList { "Bearer stale", "Bearer fresh" } << true;
    // Without a replacement there is nothing to retry with, so the first 401 is final.
    QTest::newRow("no other token")
        << std::optional<QString>() << QByteArrayList { "Bearer stale" } << false;
    // Sending the refused token again could only earn a second 401, so the store has to compare
    // the two before it retries.
    QTest::newRow("the same token")
        << std::optional(u"stale"_s) << QByteArrayList { "Bearer stale" } << false;
}

void TestDocumentStoreResponses::aRefusedTokenIsRenewedOnce()
{
    QFETCH(std::optional<QString>, renewed);
    QFETCH(QByteArrayList, sent);
    QFETCH(bool, succeeds);
    FakeHttpServer server;
    // The answer depends on the header alone, so the same server accepts the renewed token and
    // refuses every other one.
    server.respondWith([](const FakeHttpServer::Request& request) {
        if (request.header("Authorization") == "Bearer fresh")
            return FakeHttpServer::Response { 200, R"({"fields":{}})" };
        return FakeHttpServer::Response { 401, R"({"error":{"status":"UNAUTHENTICATED"}})" };
    });
    const auto store = storeAt(server.hostAndPort());
    const auto tokens = std::make_shared<RenewingTokenProvider>(renewed);
    store->setAccessTokenProvider(tokens);
    const std::optional<DocumentStoreError> error = failureOf(*store, u"get"_s);
    QCOMPARE(!error, succeeds);
    if (error)
        QCOMPARE(error->code(), int(StoreErrorCode::unauthenticated));
    // Holds for every row: the provider is asked exactly once, and is told which token was
    // refused.
    QCOMPARE(tokens->refused, QStringList { u"stale"_s });
    QByteArrayList authorizations;
    for (const FakeHttpServer::Request& request : server.requests())
        authorizations << request.header("Authorization");
    QCOMPARE(authorizations, sent);
}

// Runs under a QCoreApplication, which gives the network code its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestDocumentStoreResponses)
#include "test_document_store_responses.moc"
