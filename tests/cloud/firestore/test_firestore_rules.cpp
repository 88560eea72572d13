// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/DocumentStoreError.h"
#include "support/AuthEmulator.h"
#include "support/AwaitTask.h"
#include "support/FirestoreEmulator.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The shipped firestore.rules, loaded by the emulator fixture, with ID tokens
// from the authentication emulator.
class TestFirestoreRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the rows are built; both accounts then serve all rows.
    void initTestCase();
    // Runs before every row, so a delete that was allowed in one row cannot affect the next.
    void init();
    void onlyTheSignedInOwnerReachesAUser_data();
    void onlyTheSignedInOwnerReachesAUser();

private:
    FirestoreEmulator m_emulator { u"demo-test-firestore-rules"_s };
    EmulatorAccount m_alice;
    EmulatorAccount m_bob;
};

void TestFirestoreRules::initTestCase()
{
    m_alice = AuthEmulator::signInWithGoogle();
    m_bob = AuthEmulator::signInWithGoogle();
    // With equal ids Bob would be the owner too, and his rows would prove nothing.
    QVERIFY(m_alice.uid != m_bob.uid);
}

void TestFirestoreRules::init()
{
    m_emulator.reset();
}

void TestFirestoreRules::onlyTheSignedInOwnerReachesAUser_data()
{
    QTest::addColumn<QString>("who"); // alice, bob or nobody
    QTest::addColumn<QString>("operation"); // read, write, delete or query
    QTest::addColumn<QString>("target"); // below users/{alice}; "users" for the collection itself
    QTest::addColumn<bool>("allowed");
    // The empty target is the user document itself, the other a record below it.
    const QString targets[] = { QString(), u"/typing_records/mac_2024-01-01"_s };
    for (const QString& who : { u"alice"_s, u"bob"_s, u"nobody"_s }) {
        // Ownership alone decides; the kind of operation makes no difference. This gives 24 rows:
        // three people, each with two targets times three operations plus the two queries.
        const bool allowed = who == u"alice";
        for (const QString& target : targets) {
            for (const QString& operation : { u"read"_s, u"write"_s, u"delete"_s }) {
                QTest::addRow("%s %s users/alice%s", qPrintable(who), qPrintable(operation),
                    qPrintable(target))
                    << who << operation << target << allowed;
            }
        }
        QTest::addRow("%s queries alice's records", qPrintable(who))
            << who << u"query"_s << u"/typing_records"_s << allowed;
        // Refused even for Alice, since the result would take in other people's documents.
        QTest::addRow("%s lists every user", qPrintable(who))
            << who << u"query"_s << u"users"_s << false;
    }
}

void TestFirestoreRules::onlyTheSignedInOwnerReachesAUser()
{
    QFETCH(QString, who);
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    const QString alice = u"users/"_s + m_alice.uid;
    // Both documents exist in every row, so a refused write or delete has something it must leave
    // intact.
    m_emulator.put(alice, { { u"name"_s, u"Alice"_s } });
    m_emulator.put(alice + u"/typing_records/mac_2024-01-01"_s, { { u"totalCount"_s, 3 } });

    DocumentStore store(m_emulator.projectId());
    // "nobody" still gets a provider, but one that yields no token, so the request is made signed
    // out.
    const std::optional<QString> token = who == u"alice" ? std::optional(m_alice.idToken)
        : who == u"bob"                                  ? std::optional(m_bob.idToken)
                                                         : std::nullopt;
    store.setAccessTokenProvider(std::make_shared<FixedTokenProvider>(token));

    // "users" is taken as it stands. Other targets are appended to Alice's path, whoever is
    // asking: "/typing_records" becomes users/<her uid>/typing_records.
    const QString path = target == u"users" ? target : alice + target;
    std::optional<DocumentStoreError> error;
    if (operation == u"read") {
        error = awaitFailure<DocumentStoreError>(store.getDocument(path));
    } else if (operation == u"write") {
        error = awaitFailure<DocumentStoreError>(
            store.setDocument(path, { { u"name"_s, u"changed"_s } }, true));
    } else if (operation == u"delete") {
        // The store's delete goes through a batch, here with a single entry.
        WriteBatch batch;
        batch.remove(path);
        error = awaitFailure<DocumentStoreError>(store.commit(batch));
    } else {
        error = awaitFailure<DocumentStoreError>(store.runQuery(Query(path)));
    }
    if (allowed) {
        // Qt evaluates the message only on failure, but the expression must still be valid for
        // both cases, hence the check of the optional.
        QVERIFY2(!error, error ? qPrintable(error->localizedDescription()) : "");
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->domain(), DocumentStoreError::storeDomain());
    QCOMPARE(error->code(), int(StoreErrorCode::permissionDenied));
    // The error alone does not prove that nothing happened, so the stored data is read back: the
    // name is not "changed" and the record still exists.
    QCOMPARE(m_emulator.fields(alice)->value(u"name"_s), FieldValue(u"Alice"_s));
    QVERIFY(m_emulator.fields(alice + u"/typing_records/mac_2024-01-01"_s));
    QVERIFY(!error->localizedDescription().contains(m_bob.idToken));
}

QTEST_GUILESS_MAIN(TestFirestoreRules)
#include "test_firestore_rules.moc"
