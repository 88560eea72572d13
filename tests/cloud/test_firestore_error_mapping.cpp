// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/FirestoreService.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Test data columns carry their values through Qt's meta-type system, so the enum is declared to
// it before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(FirestoreError::Kind)

class TestFirestoreErrorMapping final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorsMapByDomainAndCode_data();
    void errorsMapByDomainAndCode();
};

// Only code 7 in the store's own domain gives permissionDenied, and it is the only row that drops
// the underlying error. Code 14 gives networkError, and everything else falls back to unknown.
void TestFirestoreErrorMapping::errorsMapByDomainAndCode_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<FirestoreError::Kind>("kind");
    QTest::addColumn<bool>("keepsUnderlying");
    const QString store = DocumentStoreError::storeDomain();
    QTest::newRow("store 7: permission denied")
        << store << 7 << FirestoreError::Kind::permissionDenied << false;
    QTest::newRow("store 14: network") << store << 14 << FirestoreError::Kind::networkError << true;
    QTest::newRow("store 5: unknown") << store << 5 << FirestoreError::Kind::unknown << true;
    // Fills in the codes from 0 to 16 that have no row above (5, 7 and 14 do), so the whole range
    // is covered. The code in each row name tells failures apart.
    for (int code : { 0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 15, 16 })
        QTest::addRow("store %d: unknown", code)
            << store << code << FirestoreError::Kind::unknown << true;
    // Repeats the two specially mapped codes under a foreign domain, where the code alone must not
    // decide the kind.
    QTest::newRow("other domain 7")
        << u"NSURLErrorDomain"_s << 7 << FirestoreError::Kind::unknown << true;
    QTest::newRow("other domain 14")
        << u"NSURLErrorDomain"_s << 14 << FirestoreError::Kind::unknown << true;
    // The domain comparison is case-sensitive: code 7 under the lower-cased name maps to unknown.
    QTest::newRow("look-alike domain")
        << store.toLower() << 7 << FirestoreError::Kind::unknown << true;
}

void TestFirestoreErrorMapping::errorsMapByDomainAndCode()
{
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(FirestoreError::Kind, kind);
    QFETCH(bool, keepsUnderlying);
    const DocumentStoreError error(domain, code, u"description"_s);
    const FirestoreService::FirestoreError mapped = FirestoreService::mapFirestoreError(error);
    QCOMPARE(mapped.kind(), kind);
    // A mismatch returns from the test here, so the dereferences below are reached only when an
    // underlying error is present.
    QCOMPARE(mapped.underlying().has_value(), keepsUnderlying);
    if (keepsUnderlying) {
        // Domain, code and description must all come through unchanged, so a caller can still
        // report the original error.
        QCOMPARE(mapped.underlying()->domain(), domain);
        QCOMPARE(mapped.underlying()->code(), code);
        QCOMPARE(mapped.underlying()->localizedDescription(), u"description"_s);
    }
}

QTEST_GUILESS_MAIN(TestFirestoreErrorMapping)
#include "test_firestore_error_mapping.moc"
