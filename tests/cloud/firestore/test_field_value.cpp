// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/FieldValue.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks that a field value gives out its content only as the type it was stored with, and that
// equality looks into nested maps and arrays.
class TestFieldValue final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedAccessMatchesTheStoredType()
    {
        const FieldValue number(qint64(42));
        QCOMPARE(number.type(), FieldValue::Type::Integer);
        QCOMPARE(*number.toInteger(), 42);
        // No conversion takes place: asking an integer for a double yields a null pointer, not
        // 42.0.
        QVERIFY(number.toDouble() == nullptr);
        QVERIFY(FieldValue().isNull());
    }

    void nestedValuesCompareByContent()
    {
        const FieldMap a { { u"list"_s, FieldArray { 1, u"x"_s } },
            { u"at"_s, ServerTimestamp {} } };
        FieldMap b = a;
        QCOMPARE(FieldValue(a), FieldValue(b));
        // Only the second array element differs, two levels down.
        b[u"list"_s] = FieldArray { 1, u"y"_s };
        QVERIFY(!(FieldValue(a) == FieldValue(b)));
    }
};

QTEST_GUILESS_MAIN(TestFieldValue)
#include "test_field_value.moc"
