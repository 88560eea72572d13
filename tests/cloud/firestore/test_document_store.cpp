// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/DocumentStoreError.h"
#include "support/AwaitTask.h"
#include "support/FirestoreEmulator.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs DocumentStore against the emulator and checks writes, reads, batches and queries. The usual
// path is to seed documents through FirestoreEmulator, act through the store, then read the
// outcome back through the emulator, so the store is not its own witness. Store calls return
// tasks: awaitTask() yields the result of one that should succeed, awaitFailure() the error of one
// that should not. Both sides share one project, which init() resets before each test.
QByteArray compact(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as a
    // whole.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The document store against the real Firestore emulator, in a project of
// this program's own.
class TestDocumentStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void setWithoutMergeReplacesTheFields();
    void mergeKeepsOtherFieldsAndMergesNestedMaps();
    void updateReplacesNamedFieldsOfAnExistingDocument();
    void serverTimestampBecomesTheCommitTime();
    void valuesAreStoredInTheirRestForm();
    void readOfAMissingDocumentIsNotAnError();
    void batchAppliesAllOrNothing();
    void emptyBatchCommits();
    void queriesFilterAndKeepTheServerOrder_data();
    void queriesFilterAndKeepTheServerOrder();
    void segmentsAreDataNotSyntax();
    void badPathsFailBeforeSending_data();
    void badPathsFailBeforeSending();

private:
    // The emulator helper and the store must name the same project, or the tests would seed and
    // inspect data that the store never sees.
    FirestoreEmulator m_emulator { u"demo-test-document-store"_s };
    DocumentStore m_store { u"demo-test-document-store"_s };
};

void TestDocumentStore::init()
{
    m_emulator.reset();
    m_store.setAccessTokenProvider(FirestoreEmulator::ownerToken());
}

void TestDocumentStore::setWithoutMergeReplacesTheFields()
{
    m_emulator.put(u"c/d"_s, { { u"old"_s, 1 }, { u"keep"_s, 2 } });
    // The last argument is the merge flag. With false, both old fields vanish, including "keep",
    // which the new data does not mention.
    awaitTask(m_store.setDocument(u"c/d"_s, { { u"new"_s, 3 } }, false));
    QCOMPARE(m_emulator.fields(u"c/d"_s), (FieldMap { { u"new"_s, 3 } }));
}

void TestDocumentStore::mergeKeepsOtherFieldsAndMergesNestedMaps()
{
    m_emulator.put(u"c/d"_s,
        { { u"a"_s, 0 }, { u"b"_s, 2 }, { u"h"_s, FieldMap { { u"0"_s, 5 }, { u"1"_s, 6 } } } });
    // Merging goes down into maps: "h" keeps its entry "0" with 5 and has just "1" changed from 6
    // to 7, while "b" is left alone.
    awaitTask(m_store.setDocument(
        u"c/d"_s, { { u"a"_s, 1 }, { u"h"_s, FieldMap { { u"1"_s, 7 } } } }, true));
    QCOMPARE(m_emulator.fields(u"c/d"_s),
        (FieldMap {
            { u"a"_s, 1 }, { u"b"_s, 2 }, { u"h"_s, FieldMap { { u"0"_s, 5 }, { u"1"_s, 7 } } } }));
}

void TestDocumentStore::updateReplacesNamedFieldsOfAnExistingDocument()
{
    m_emulator.put(
        u"c/d"_s, { { u"a"_s, 0 }, { u"b"_s, 2 }, { u"h"_s, FieldMap { { u"0"_s, 5 } } } });
    WriteBatch batch;
    // Unlike a merge, an update replaces a named field whole: "h" ends as {"1": 7} and loses its
    // entry "0". The unnamed "b" stays.
    batch.update(u"c/d"_s, { { u"h"_s, FieldMap { { u"1"_s, 7 } } }, { u"a"_s, 1 } });
    awaitTask(m_store.commit(batch));
    QCOMPARE(m_emulator.fields(u"c/d"_s),
        (FieldMap { { u"a"_s, 1 }, { u"b"_s, 2 }, { u"h"_s, FieldMap { { u"1"_s, 7 } } } }));

    // An update needs an existing document: it fails with notFound and must not create one.
    WriteBatch missing;
    missing.update(u"c/none"_s, { { u"a"_s, 1 } });
    const std::optional<DocumentStoreError> error
        = awaitFailure<DocumentStoreError>(m_store.commit(missing));
    QVERIFY(error);
    QCOMPARE(error->code(), int(StoreErrorCode::notFound));
    QCOMPARE(m_emulator.fields(u"c/none"_s), std::nullopt);
}

void TestDocumentStore::serverTimestampBecomesTheCommitTime()
{
    // The time is set by the emulator and not by this process, so five seconds of slack are
    // allowed on either side.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    awaitTask(
        m_store.setDocument(u"c/d"_s, { { u"at"_s, ServerTimestamp {} }, { u"n"_s, 1 } }, false));
    const std::optional<FieldMap> stored = m_emulator.fields(u"c/d"_s);
    QVERIFY(stored);
    const FieldValue value = stored->value(u"at"_s);
    // Comes back null when the field holds something other than a timestamp, hence the test of the
    // pointer before its use. The value sits in a named variable so that it outlives the pointer.
    const QDateTime* at = value.toTimestamp();
    QVERIFY2(at && *at >= before && *at <= QDateTime::currentDateTimeUtc().addSecs(5),
        compact(*m_emulator.rawFields(u"c/d"_s)).constData());
}

void TestDocumentStore::valuesAreStoredInTheirRestForm()
{
    // The samples go through the value types one by one. 1 << 40 is 1099511627776, too big for 32
    // bits and sent as a string in JSON; 0.25 is exact in binary, so it can be compared; the 678
    // milliseconds must survive.
    const QDateTime moment(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    const FieldMap data { { u"i"_s, qint64(1) << 40 }, { u"d"_s, 0.25 }, { u"s"_s, u"テキスト"_s },
        { u"b"_s, false }, { u"z"_s, nullptr }, { u"t"_s, moment },
        { u"a"_s, FieldArray { 1, u"x"_s } }, { u"m"_s, FieldMap { { u"k"_s, true } } } };
    awaitTask(m_store.setDocument(u"c/d"_s, data, false));
    QCOMPARE(compact(*m_emulator.rawFields(u"c/d"_s)),
        QByteArray(
            R"({"a":{"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"x"}]}},)"
            R"("b":{"booleanValue":false},"d":{"doubleValue":0.25},"i":{"integerValue":"1099511627776"},)"
            R"("m":{"mapValue":{"fields":{"k":{"booleanValue":true}}}},)"
            R"("s":{"stringValue":"テキスト"},"t":{"timestampValue":"2024-01-02T03:04:05.678Z"},)"
            R"("z":{"nullValue":null}})"));
    const DocumentSnapshot read = awaitTask(m_store.getDocument(u"c/d"_s));
    QVERIFY(read.exists);
    // The same data must also come back unchanged, so decoding has to mirror encoding for each
    // type, the nested array and map included.
    QCOMPARE(read.fields, data);
}

void TestDocumentStore::readOfAMissingDocumentIsNotAnError()
{
    const DocumentSnapshot read = awaitTask(m_store.getDocument(u"c/missing"_s));
    QVERIFY(!read.exists);
    QVERIFY(read.fields.isEmpty());
}

void TestDocumentStore::batchAppliesAllOrNothing()
{
    m_emulator.put(u"c/gone"_s, { { u"x"_s, 1 } });
    // The first two writes would succeed alone. Since the update of a missing document fails,
    // "c/one" must not appear and "c/gone" must still be there.
    WriteBatch batch;
    batch.set(u"c/one"_s, { { u"a"_s, 1 } }, true);
    batch.remove(u"c/gone"_s);
    batch.update(u"c/missing"_s, { { u"a"_s, 1 } }); // fails the whole commit
    QVERIFY(awaitFailure<DocumentStoreError>(m_store.commit(batch)));
    QCOMPARE(m_emulator.documentPaths(u"c"_s), QStringList { u"c/gone"_s });

    WriteBatch good;
    good.set(u"c/one"_s, { { u"a"_s, 1 } }, true);
    good.set(u"c/one"_s, { { u"b"_s, 2 } }, true); // later writes see earlier ones
    good.remove(u"c/gone"_s);
    awaitTask(m_store.commit(good));
    QCOMPARE(m_emulator.documentPaths(u"c"_s), QStringList { u"c/one"_s });
    QCOMPARE(m_emulator.fields(u"c/one"_s), (FieldMap { { u"a"_s, 1 }, { u"b"_s, 2 } }));
}

// A batch without writes must succeed and not be treated as an error.
void TestDocumentStore::emptyBatchCommits()
{
    awaitTask(m_store.commit(WriteBatch {}));
}

// The expected lists are judged against the four "r" documents that the test stores: a (x, 1), b
// (y, 2), c (x, 3) and d (null, 4), given as device and n.
void TestDocumentStore::queriesFilterAndKeepTheServerOrder_data()
{
    QTest::addColumn<QList<Query::Condition>>("conditions");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no condition: every document")
        << QList<Query::Condition> {} << QStringList { u"r/a"_s, u"r/b"_s, u"r/c"_s, u"r/d"_s };
    QTest::newRow("equal") << QList<Query::Condition> { { u"device"_s, FilterOperator::equal,
        u"x"_s } } << QStringList { u"r/a"_s, u"r/c"_s };
    // The bound itself is excluded: b has n = 2 and is left out.
    QTest::newRow("greater than") << QList<Query::Condition> {
        { u"n"_s, FilterOperator::greaterThan, 2 }
    } << QStringList { u"r/c"_s, u"r/d"_s };
    QTest::newRow("at least, at most")
        << QList<Query::Condition> { { u"n"_s, FilterOperator::greaterThanOrEqual, 2 },
               { u"n"_s, FilterOperator::lessThanOrEqual, 3 } }
        << QStringList { u"r/b"_s, u"r/c"_s };
    // Both conditions must hold: c has the right device, but its n is 3 and so not below 3.
    QTest::newRow("equal and less than") << QList<Query::Condition> {
        { u"device"_s, FilterOperator::equal, u"x"_s }, { u"n"_s, FilterOperator::lessThan, 3 }
    } << QStringList { u"r/a"_s };
    QTest::newRow("equal to null")
        << QList<Query::Condition> { { u"device"_s, FilterOperator::equal, nullptr } }
        << QStringList { u"r/d"_s };
    // The name is one field called "a.b", not a field "b" inside a map "a", so the dot must not be
    // taken as a path separator.
    QTest::newRow("field with a dot")
        << QList<Query::Condition> { { u"a.b"_s, FilterOperator::equal, 1 } }
        << QStringList { u"r/b"_s };
}

void TestDocumentStore::queriesFilterAndKeepTheServerOrder()
{
    QFETCH(QList<Query::Condition>, conditions);
    QFETCH(QStringList, expected);
    // Stored out of order on purpose for the check: c comes first, so results in order of
    // insertion would not match the expected lists.
    m_emulator.put(u"r/c"_s, { { u"device"_s, u"x"_s }, { u"n"_s, 3 } });
    m_emulator.put(u"r/a"_s, { { u"device"_s, u"x"_s }, { u"n"_s, 1 } });
    m_emulator.put(u"r/b"_s, { { u"device"_s, u"y"_s }, { u"n"_s, 2 }, { u"a.b"_s, 1 } });
    m_emulator.put(u"r/d"_s, { { u"device"_s, nullptr }, { u"n"_s, 4 } });
    // Has the same fields as "r/a" but lies in another collection, so it must not turn up in any
    // result.
    m_emulator.put(u"other/a"_s, { { u"device"_s, u"x"_s }, { u"n"_s, 1 } });
    Query query(u"r"_s);
    // where() returns the extended query, so its result must be assigned back or the condition is
    // lost.
    for (const Query::Condition& condition : std::as_const(conditions))
        query = query.where(condition.field, condition.op, condition.value);
    QStringList paths;
    for (const DocumentSnapshot& document : awaitTask(m_store.runQuery(query))) {
        QVERIFY(document.exists);
        QCOMPARE(document.fields, *m_emulator.fields(document.path));
        paths.append(document.path);
    }
    // Compared as a list without sorting, so the order in which the results arrive counts too.
    QCOMPARE(paths, expected);
}

void TestDocumentStore::segmentsAreDataNotSyntax()
{
    // Holds characters that mean something in a URL, such as ?, #, % and +, as well as a blank and
    // a non-ASCII letter. The id must come through unchanged in a write, a read and a query.
    const QString id = u"a b?#%&=+ あ"_s;
    awaitTask(m_store.setDocument(u"users/"_s + id + u"/records/r1"_s, { { u"n"_s, 1 } }, false));
    QCOMPARE(m_emulator.documentPaths(u"users/"_s + id + u"/records"_s),
        QStringList { u"users/"_s + id + u"/records/r1"_s });
    QCOMPARE(awaitTask(m_store.getDocument(u"users/"_s + id + u"/records/r1"_s)).fields,
        (FieldMap { { u"n"_s, 1 } }));
    const QList<DocumentSnapshot> found
        = awaitTask(m_store.runQuery(Query(u"users/"_s + id + u"/records"_s)));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().path, u"users/"_s + id + u"/records/r1"_s);
}

// A document path alternates collection and document, so it has an even number of segments;
// "users" has one. The two paths with dot segments have four each, so counting alone would let
// them pass.
void TestDocumentStore::badPathsFailBeforeSending_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("collection, not document") << u"users"_s;
    QTest::newRow("empty segment") << u"users//u1"_s;
    QTest::newRow("dot dot") << u"users/../users/u1"_s;
    QTest::newRow("dot") << u"users/u1/./x"_s;
    QTest::newRow("empty") << QString();
}

void TestDocumentStore::badPathsFailBeforeSending()
{
    QFETCH(QString, path);
    // Checks the domain along with the code, because the same number could mean something else in
    // another domain.
    const auto invalid = [](const std::optional<DocumentStoreError>& error) {
        return error && error->domain() == DocumentStoreError::storeDomain()
            && error->code() == int(StoreErrorCode::invalidArgument);
    };
    QVERIFY(invalid(
        awaitFailure<DocumentStoreError>(m_store.setDocument(path, { { u"a"_s, 1 } }, false))));
    QVERIFY(invalid(awaitFailure<DocumentStoreError>(m_store.getDocument(path))));
    WriteBatch batch;
    // A sound write goes ahead of the bad one, so the empty collection below shows that one bad
    // path stops the whole batch.
    batch.set(u"c/fine"_s, { { u"a"_s, 1 } }, true);
    batch.remove(path);
    QVERIFY(invalid(awaitFailure<DocumentStoreError>(m_store.commit(batch))));
    QCOMPARE(m_emulator.documentPaths(u"c"_s), QStringList {});
    // A document path is no collection for a query.
    QVERIFY(invalid(awaitFailure<DocumentStoreError>(m_store.runQuery(Query(u"c/fine"_s)))));
}

QTEST_GUILESS_MAIN(TestDocumentStore)
#include "test_document_store.moc"
