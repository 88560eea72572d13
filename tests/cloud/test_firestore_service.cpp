// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentStore.h"
#include "support/AwaitTask.h"
#include "support/FakeHttpServer.h"
#include "support/FirestoreEmulator.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

// Each test drives a FirestoreService through queries, writes or the user-name lookup and compares
// what it returns, emits or prints with what the store holds. init() empties the emulator and
// makes it the process default before each test, and the service picks its store up from that
// default, as no constructor argument names one. Tests that need a refusal or scripted replies
// swap the default again before they use the service. fetchUserName() and createUserDocument()
// finish in the background, so their tests wait on the signal, the name or the printed lines.
Q_DECLARE_METATYPE(FirestoreError::Kind)

namespace {

// Parent collection of the query and batch tests; a document path is this plus a slash and an id.
const auto records = u"users/u1/typing_records"_s;

// Keeps only lines that begin with the service's own prefix, so that anything else the program
// prints while captured cannot upset the exact line counts the tests compare.
QStringList serviceLines(const OutputCapture& capture)
{
    return capture.lines().filter(QRegularExpression(u"^FirestoreService: "_s));
}

FieldMap record(const QString& device, int count)
{
    return { { u"deviceId"_s, device }, { u"count"_s, count } };
}

// Serves tasks without a result. queryDocuments() yields a list, so its failure is awaited with
// awaitFailure directly. Callers check the optional before they read the error in it.
std::optional<FirestoreError> failure(QCoro::Task<void> task)
{
    return awaitFailure<FirestoreError>(std::move(task));
}

} // namespace

// FirestoreService over the default document store, against the Firestore
// emulator in a project of this program's own (and a fake server where the
// emulator cannot be made to fail).
class TestFirestoreService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void equalityQueryReturnsMatchingFieldsOnly();
    void queryOperators_data();
    void queryOperators();
    void setWithAndWithoutMerge();
    void batchSetMergesAndUnknownTypesAreSkipped();
    void failedCommitAppliesNothing();
    void failuresAreMapped();
    void userNameFromTheStoredDocument_data();
    void userNameFromTheStoredDocument();
    void missingUserDocumentIsCreatedOnce();
    void creationWritesExactlyTheTwoFieldsWithoutMerge();
    void failedCreationLeavesTheNameAlone();
    void failedReadCreatesNothing();
    void readForAGoneServiceOnlyLogs();
    void creationOutlivesTheOwnersRelease();

private:
    FirestoreEmulator m_emulator { u"demo-test-firestore-service"_s };
    // Server, store and swap are declared in the order they depend on each other. Members are
    // destroyed in reverse, so the swap ends first even if cleanup() did not run.
    std::unique_ptr<FakeHttpServer> m_fake;
    std::unique_ptr<DocumentStore> m_fakeStore;
    std::optional<ReplacedDefault<DocumentStore>> m_fakeInstalled;

    void useFakeServer(
        std::function<FakeHttpServer::Response(const FakeHttpServer::Request&)> handler);
};

void TestFirestoreService::init()
{
    // Documents left by the previous test would show up in the path lists and query results of the
    // next.
    m_emulator.reset();
    // Repeated for each test because some of them install the emulator without a credential, and
    // that must not carry over.
    m_emulator.useAsDefault();
}

void TestFirestoreService::cleanup()
{
    // The default goes back before the store it was swapped for is destroyed, and the store goes
    // before the server it talks to. After a test without a fake server all three are empty and
    // these calls do nothing.
    m_fakeInstalled.reset();
    m_fakeStore.reset();
    m_fake.reset();
}

// Makes a scripted server the default store's backend until cleanup(). The handler sees each
// request and chooses the reply, which lets a test answer the read and the write that follows it
// differently.
void TestFirestoreService::useFakeServer(
    std::function<FakeHttpServer::Response(const FakeHttpServer::Request&)> handler)
{
    m_fake = std::make_unique<FakeHttpServer>();
    // The handler is in place before a store knows the address, so no request can arrive without a
    // reply to give.
    m_fake->respondWith(std::move(handler));
    m_fakeStore = FirestoreEmulator::storeAt(m_fake->hostAndPort(), u"demo-fake"_s);
    m_fakeInstalled.emplace(DocumentStore::processDefault(), *m_fakeStore);
}

void TestFirestoreService::equalityQueryReturnsMatchingFieldsOnly()
{
    // Stored as b, then a, so that insertion order differs from the order of the document names.
    m_emulator.put(records + u"/b"_s, record(u"mac-1"_s, 2));
    m_emulator.put(records + u"/a"_s, record(u"mac-1"_s, 1));
    m_emulator.put(records + u"/c"_s, record(u"mac-2"_s, 3));
    FirestoreService service;
    const QList<FieldMap> found = awaitTask(
        service.queryDocuments(records, { QueryFilter { u"deviceId"_s, u"=="_s, u"mac-1"_s } }));
    // Firestore orders by document name when no order is asked for, so a (count 1) comes before b
    // (count 2). Comparing whole maps also shows that no id or path is added to the fields.
    QCOMPARE(found, (QList<FieldMap> { record(u"mac-1"_s, 1), record(u"mac-1"_s, 2) }));
}

// Each row pairs a filter list with the counts expected back from three documents whose counts are
// 1, 2 and 3.
void TestFirestoreService::queryOperators_data()
{
    QTest::addColumn<QList<QueryFilter>>("filters");
    QTest::addColumn<QList<int>>("counts");
    const auto on = [](const QString& op, int value) {
        return QueryFilter { u"count"_s, op, value };
    };
    QTest::newRow("none: every document") << QList<QueryFilter> {} << QList<int> { 1, 2, 3 };
    QTest::newRow(">") << QList<QueryFilter> { on(u">"_s, 1) } << QList<int> { 2, 3 };
    QTest::newRow(">=") << QList<QueryFilter> { on(u">="_s, 2) } << QList<int> { 2, 3 };
    QTest::newRow("<") << QList<QueryFilter> { on(u"<"_s, 2) } << QList<int> { 1 };
    QTest::newRow("<=") << QList<QueryFilter> { on(u"<="_s, 2) } << QList<int> { 1, 2 };
    // Filters are joined with AND: above 1 leaves 2 and 3, at most 2 then leaves only 2.
    QTest::newRow("range joined") << QList<QueryFilter> { on(u">"_s, 1), on(u"<="_s, 2) }
                                  << QList<int> { 2 };
    // An operator the service does not take is dropped, neither sent nor reported as an error, so
    // the query widens to all three documents.
    QTest::newRow("!= is skipped")
        << QList<QueryFilter> { on(u"!="_s, 2) } << QList<int> { 1, 2, 3 };
    // The operator is compared as it stands, without trimming; had the blanks been removed, only 2
    // would come back.
    QTest::newRow("blanks around == are skipped")
        << QList<QueryFilter> { on(u" == "_s, 2) } << QList<int> { 1, 2, 3 };
    // Only the middle filter is recognised, and it alone narrows the result to 3. Had the unknown
    // ones voided the whole list, 1, 2 and 3 would come back.
    QTest::newRow("skipped filter keeps the others")
        << QList<QueryFilter> { on(u"="_s, 3), on(u"=="_s, 3), on(u"=>"_s, 0) } << QList<int> { 3 };
}

void TestFirestoreService::queryOperators()
{
    QFETCH(QList<QueryFilter>, filters);
    QFETCH(QList<int>, counts);
    // The ids r1, r2 and r3 sort like their counts, so the rows can list the expected counts in
    // ascending order.
    for (int count : { 1, 2, 3 })
        m_emulator.put(records + u"/r"_s + QString::number(count), record(u"mac"_s, count));
    FirestoreService service;
    QList<int> found;
    // The dereference relies on each returned document holding an integer count, which record()
    // guarantees here.
    for (const FieldMap& fields : awaitTask(service.queryDocuments(records, filters)))
        found.append(int(*fields.value(u"count"_s).toInteger()));
    QCOMPARE(found, counts);
}

void TestFirestoreService::setWithAndWithoutMerge()
{
    m_emulator.put(u"users/u1/x/d"_s, { { u"a"_s, 0 }, { u"b"_s, 2 } });
    FirestoreService service;
    // Merging touches only the fields given: a goes from 0 to 1 and b keeps its 2.
    awaitTask(service.setDocument({ { u"a"_s, 1 } }, u"users/u1/x/d"_s, true));
    QCOMPARE(m_emulator.fields(u"users/u1/x/d"_s), (FieldMap { { u"a"_s, 1 }, { u"b"_s, 2 } }));
    // Without merge the document is replaced, so a and b vanish and only c is left.
    awaitTask(service.setDocument({ { u"c"_s, 3 } }, u"users/u1/x/d"_s, false));
    QCOMPARE(m_emulator.fields(u"users/u1/x/d"_s), (FieldMap { { u"c"_s, 3 } }));
}

// Six operations go into one commit and four take effect. The type is matched exactly, so "upsert"
// and the capitalised "Set" are passed over without failing the batch or the operations around
// them.
void TestFirestoreService::batchSetMergesAndUnknownTypesAreSkipped()
{
    m_emulator.put(records + u"/merge"_s, { { u"a"_s, 0 }, { u"b"_s, 2 } });
    m_emulator.put(records + u"/update"_s, { { u"a"_s, 0 }, { u"b"_s, 2 } });
    m_emulator.put(records + u"/delete"_s, { { u"a"_s, 0 } });
    FirestoreService service;
    awaitTask(service.commitBatch({
        BatchOperation { u"set"_s, records + u"/merge"_s, { { u"a"_s, 1 } } },
        BatchOperation { u"upsert"_s, records + u"/never"_s, { { u"a"_s, 1 } } },
        BatchOperation { u"Set"_s, records + u"/never2"_s, { { u"a"_s, 1 } } },
        BatchOperation { u"update"_s, records + u"/update"_s, { { u"b"_s, 3 } } },
        BatchOperation { u"delete"_s, records + u"/delete"_s, { { u"ignored"_s, 1 } } },
        BatchOperation { u"set"_s, records + u"/new"_s, { { u"n"_s, 1 } } },
    }));
    // The deleted document and both skipped ones are missing from the list, while "new" shows that
    // set creates a document that was not there.
    QCOMPARE(m_emulator.documentPaths(records),
        (QStringList { records + u"/merge"_s, records + u"/new"_s, records + u"/update"_s }));
    QCOMPARE(m_emulator.fields(records + u"/merge"_s), (FieldMap { { u"a"_s, 1 }, { u"b"_s, 2 } }));
    // An update leaves unnamed fields alone as well: b becomes 3 and a stays 0.
    QCOMPARE(
        m_emulator.fields(records + u"/update"_s), (FieldMap { { u"a"_s, 0 }, { u"b"_s, 3 } }));
    awaitTask(service.commitBatch({})); // an empty batch commits too
    // With its only operation skipped, this batch has nothing to write, and that counts as success
    // too.
    awaitTask(service.commitBatch({ BatchOperation { u"noop"_s, records + u"/x"_s, {} } }));
}

// The first write is valid and the second updates a document that does not exist. A commit is
// atomic, so the refusal of the second must undo the first.
void TestFirestoreService::failedCommitAppliesNothing()
{
    FirestoreService service;
    const std::optional<FirestoreError> error = failure(service.commitBatch({
        BatchOperation { u"set"_s, records + u"/first"_s, { { u"a"_s, 1 } } },
        BatchOperation { u"update"_s, records + u"/missing"_s, { { u"a"_s, 1 } } },
    }));
    QVERIFY(error);
    // A missing document has no kind of its own here; callers who need to tell it apart read the
    // code of the underlying store error.
    QCOMPARE(error->kind(), FirestoreError::Kind::unknown);
    QCOMPARE(error->underlying()->code(), int(StoreErrorCode::notFound));
    QCOMPARE(m_emulator.documentPaths(records), QStringList {});
}

void TestFirestoreService::failuresAreMapped()
{
    // Without a credential the security rules refuse.
    m_emulator.useAsDefault(nullptr);
    {
        FirestoreService service;
        const std::optional<FirestoreError> denied = failure(service.commitBatch(
            { BatchOperation { u"set"_s, records + u"/r"_s, { { u"a"_s, 1 } } } }));
        QVERIFY(denied);
        QCOMPARE(denied->kind(), FirestoreError::Kind::permissionDenied);
        // A refusal carries no store error, unlike the network and unknown kinds below, so code
        // that reads underlying() must check it first.
        QVERIFY(!denied->underlying());
        const std::optional<FirestoreError> queryDenied
            = awaitFailure<FirestoreError>(service.queryDocuments(u"users"_s, {}));
        QVERIFY(queryDenied);
        QCOMPARE(queryDenied->kind(), FirestoreError::Kind::permissionDenied);
    }
    // Nobody listening: the network error keeps the store's error.
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block, which leaves a port number where nobody answers.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const auto unreachable = FirestoreEmulator::storeAt(u"127.0.0.1:%1"_s.arg(port), u"demo-x"_s);
    // Stays in force to the end of the function. The service is declared later and so is destroyed
    // before the default is switched back.
    const ReplacedDefault<DocumentStore> swapped(DocumentStore::processDefault(), *unreachable);
    FirestoreService service;
    const std::optional<FirestoreError> offline
        = failure(service.setDocument({ { u"a"_s, 1 } }, records + u"/r"_s, true));
    QVERIFY(offline);
    QCOMPARE(offline->kind(), FirestoreError::Kind::networkError);
    QCOMPARE(offline->underlying()->domain(), DocumentStoreError::storeDomain());
    QCOMPARE(offline->underlying()->code(), 14);
    // A path that names no document fails before anything is sent.
    const std::optional<FirestoreError> invalid
        = failure(service.setDocument({}, u"users"_s, true));
    QVERIFY(invalid);
    QCOMPARE(invalid->kind(), FirestoreError::Kind::unknown);
    // The unreachable store is still the default, so a request would have ended as a network
    // error. Getting invalidArgument shows that the path was rejected locally.
    QCOMPARE(invalid->underlying()->code(), int(StoreErrorCode::invalidArgument));
}

void TestFirestoreService::userNameFromTheStoredDocument_data()
{
    QTest::addColumn<FieldMap>("document");
    QTest::addColumn<QString>("name");
    // Blanks around and inside the name must survive, as the service publishes the stored text
    // untrimmed.
    QTest::newRow("string") << FieldMap { { u"name"_s, u" Ada  L. "_s },
        { u"createdAt"_s, QDateTime::currentDateTimeUtc() } }
                            << u" Ada  L. "_s;
    QTest::newRow("number") << FieldMap { { u"name"_s, 42 } } << u"名前なし"_s;
    QTest::newRow("no name") << FieldMap { { u"other"_s, u"x"_s } } << u"名前なし"_s;
    // A document without fields still exists, so it gets the placeholder name and is not treated
    // as a new user.
    QTest::newRow("no fields") << FieldMap {} << u"名前なし"_s;
    QTest::newRow("null name") << FieldMap { { u"name"_s, nullptr } } << u"名前なし"_s;
}

void TestFirestoreService::userNameFromTheStoredDocument()
{
    QFETCH(FieldMap, document);
    QFETCH(QString, name);
    m_emulator.put(u"users/u1"_s, document);
    const OutputCapture output;
    FirestoreService service;
    // Attached before the fetch starts, so that the signal cannot be missed.
    QSignalSpy changed(&service, &FirestoreService::userNameChanged);
    // The name is unset until a read has finished, which differs from the placeholder shown for a
    // stored document without a usable name.
    QCOMPARE(service.userName(), std::nullopt);
    service.fetchUserName(u"u1"_s);
    QVERIFY(changed.wait(10000));
    QCOMPARE(service.userName(), std::optional(name));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(serviceLines(output), QStringList {});
    QCOMPARE(m_emulator.fields(u"users/u1"_s), std::optional(document)); // nothing written
}

void TestFirestoreService::missingUserDocumentIsCreatedOnce()
{
    const OutputCapture output;
    auto service = std::make_shared<FirestoreService>();
    // Filled in while the signal is being delivered, so it records whether the document was
    // already stored when the name was published. Checking after the wait could not show that
    // order.
    bool storedBeforeName = false;
    connect(service.get(), &FirestoreService::userNameChanged, this,
        [&] { storedBeforeName = m_emulator.fields(u"users/u1"_s).has_value(); });
    // Five seconds of slack allow for a server clock slightly behind this one, as createdAt is set
    // by the server.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    service->fetchUserName(u"u1"_s);
    QCOMPARE(service->userName(), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(service->userName(), std::optional(u"新規ユーザー"_s), 10000);
    QVERIFY(storedBeforeName);
    QCOMPARE(serviceLines(output),
        (QStringList { u"FirestoreService: ユーザードキュメントが存在しません"_s,
            u"FirestoreService: 新規ユーザードキュメントを作成しました"_s }));
    const FieldMap stored = *m_emulator.fields(u"users/u1"_s);
    QCOMPARE(stored.keys(), (QStringList { u"createdAt"_s, u"name"_s }));
    QCOMPARE(stored.value(u"name"_s), FieldValue(u"新規ユーザー"_s));
    const FieldValue createdAt = stored.value(u"createdAt"_s);
    // The first half guards the dereference: a createdAt that is not a timestamp fails the check
    // here.
    QVERIFY(createdAt.toTimestamp() && *createdAt.toTimestamp() >= before);

    // A second sign-in finds the document and writes nothing.
    service->fetchUserName(u"u1"_s);
    QTest::qWait(300); // no line comes, as nothing is written
    // The name already holds the expected value, so waiting for it would prove nothing. A second
    // creation would show up as a third line.
    QCOMPARE(serviceLines(output).size(), 2);
}

// The 404 on the read sets off the creation, and the 200 lets the commit succeed. The recorded
// requests then show exactly what was sent, which the emulator's stored result could not.
void TestFirestoreService::creationWritesExactlyTheTwoFieldsWithoutMerge()
{
    useFakeServer([](const FakeHttpServer::Request& request) {
        if (request.method == "GET")
            return FakeHttpServer::Response { 404,
                R"({"error":{"code":404,"status":"NOT_FOUND","message":"x"}})" };
        return FakeHttpServer::Response { 200, R"({"commitTime":"2024-01-01T00:00:00Z"})" };
    });
    const OutputCapture output;
    auto service = std::make_shared<FirestoreService>();
    service->fetchUserName(u"u1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(service->userName(), std::optional(u"新規ユーザー"_s), 10000);
    // One read and one commit, with no further read after the write.
    QCOMPARE(m_fake->requests().size(), 2);
    QCOMPARE(m_fake->requests()[0].target,
        QByteArray("/v1/projects/demo-fake/databases/(default)/documents/users/u1"));
    const QJsonArray writes
        = QJsonDocument::fromJson(m_fake->requests()[1].body)[u"writes"].toArray();
    QCOMPARE(writes.size(), 1);
    const QJsonObject write = writes.first().toObject();
    // QJsonObject keeps its keys sorted, so the compact text is stable enough to compare whole.
    // The absence of an updateMask is what makes the write a replacement, and createdAt travels as
    // a server-side transform, not as a local time.
    QCOMPARE(QJsonDocument(write).toJson(QJsonDocument::Compact),
        QByteArray(
            R"({"update":{"fields":{"name":{"stringValue":"新規ユーザー"}},)"
            R"("name":"projects/demo-fake/databases/(default)/documents/users/u1"},)"
            R"("updateTransforms":[{"fieldPath":"createdAt","setToServerValue":"REQUEST_TIME"}]})"));
}

// The read reports a missing document and the commit fails with 503. The name must stay unset, as
// publishing it would claim a document that was never stored.
void TestFirestoreService::failedCreationLeavesTheNameAlone()
{
    useFakeServer([](const FakeHttpServer::Request& request) {
        if (request.method == "GET")
            return FakeHttpServer::Response { 404,
                R"({"error":{"code":404,"status":"NOT_FOUND","message":"x"}})" };
        return FakeHttpServer::Response { 503,
            R"({"error":{"code":503,"status":"UNAVAILABLE","message":"down"}})" };
    });
    const OutputCapture output;
    auto service = std::make_shared<FirestoreService>();
    QSignalSpy changed(service.get(), &FirestoreService::userNameChanged);
    service->fetchUserName(u"u1"_s);
    // Waits on the printed lines because a failed creation emits no signal to wait for.
    QTRY_COMPARE_WITH_TIMEOUT(serviceLines(output).size(), 2, 10000);
    QCOMPARE(serviceLines(output),
        (QStringList { u"FirestoreService: ユーザードキュメントが存在しません"_s,
            u"FirestoreService: ユーザードキュメントの作成エラー - down"_s }));
    QCOMPARE(service->userName(), std::nullopt);
    QCOMPARE(changed.size(), 0);
}

// Only a confirmed missing document may lead to a creation. A refused read says nothing about
// whether the user exists, and writing then could overwrite a stored name.
void TestFirestoreService::failedReadCreatesNothing()
{
    m_emulator.useAsDefault(nullptr); // the rules refuse the read
    const OutputCapture output;
    auto service = std::make_shared<FirestoreService>();
    service->fetchUserName(u"u1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(serviceLines(output).size(), 1, 10000);
    QTest::qWait(300); // no creation follows
    const QStringList lines = serviceLines(output);
    QCOMPARE(lines.size(), 1);
    // The wording after the prefix comes from the store, so the test asks only that some text
    // follows it.
    QVERIFY2(lines.first().startsWith(u"FirestoreService: ユーザー情報の取得エラー - "_s)
            && lines.first().size()
                > QStringLiteral("FirestoreService: ユーザー情報の取得エラー - ").size(),
        qPrintable(lines.first()));
    QCOMPARE(service->userName(), std::nullopt);
    QCOMPARE(m_emulator.fields(u"users/u1"_s), std::nullopt);
}

// The last owner lets go right after starting the read, before the event loop can deliver the
// answer. The read still runs to its end and prints its line, but does not go on to create the
// document.
void TestFirestoreService::readForAGoneServiceOnlyLogs()
{
    const OutputCapture output;
    {
        auto service = std::make_shared<FirestoreService>();
        service->fetchUserName(u"u1"_s);
    }
    QTRY_COMPARE_WITH_TIMEOUT(serviceLines(output).size(), 1, 10000);
    QTest::qWait(500); // no creation follows
    QCOMPARE(serviceLines(output),
        QStringList { u"FirestoreService: ユーザードキュメントが存在しません"_s });
    QCOMPARE(m_emulator.fields(u"users/u1"_s), std::nullopt);
}

void TestFirestoreService::creationOutlivesTheOwnersRelease()
{
    const OutputCapture output;
    auto service = std::make_shared<FirestoreService>();
    // Watches the lifetime without extending it, so that expiry tells when the write has dropped
    // its share.
    const std::weak_ptr<FirestoreService> watch = service;
    std::optional<QString> published;
    // The name is read through sender(), as the local pointer is already empty when the signal
    // arrives, and a captured copy would keep the service alive for good.
    connect(service.get(), &FirestoreService::userNameChanged, this,
        [&] { published = qobject_cast<FirestoreService*>(sender())->userName(); });
    service->createUserDocument(u"u1"_s);
    service.reset();
    QVERIFY(!watch.expired()); // the write holds it
    // The write's share is the last one, so expiry also means that the creation is over and the
    // checks below need no wait of their own.
    QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), 10000);
    QCOMPARE(published, std::optional(u"新規ユーザー"_s));
    QCOMPARE(serviceLines(output),
        QStringList { u"FirestoreService: 新規ユーザードキュメントを作成しました"_s });
    QCOMPARE(m_emulator.fields(u"users/u1"_s)->value(u"name"_s), FieldValue(u"新規ユーザー"_s));
}

QTEST_GUILESS_MAIN(TestFirestoreService)
#include "test_firestore_service.moc"
