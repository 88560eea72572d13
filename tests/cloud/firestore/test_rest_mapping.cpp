// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentPath.h"
#include "cloud/firestore/RestValue.h"
#include "cloud/firestore/RestWrite.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks the translation between field values and Firestore's REST JSON, in both directions, along
// with the writes, field paths and document paths built from it. Most tests are tables whose rows
// hold an input and the exact text or value expected. Output passes through this helper and is
// compared as bytes; that works because QJsonObject keeps its keys sorted, so expected texts must
// list their keys in that order. Input passes through parse.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Text that is malformed or not an object comes back as an empty object without complaint, so a
// typo in a row's JSON shows up only through the value read from it.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestRestMapping final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesMapBothWays_data();
    void valuesMapBothWays();
    void notANumberTravelsAsText();
    void serverFormsAreRead_data();
    void serverFormsAreRead();
    void unreadableValuesAreLeftOut_data();
    void unreadableValuesAreLeftOut();
    void valuesThatCannotBeWritten();
    void writesCarryMasksAndTransforms_data();
    void writesCarryMasksAndTransforms();
    void fieldPathsQuoteWhatIsNotSimple_data();
    void fieldPathsQuoteWhatIsNotSimple();
    void documentPathsAreChecked_data();
    void documentPathsAreChecked();
    void segmentsAreEncodedOneByOne();
};

void TestRestMapping::valuesMapBothWays_data()
{
    QTest::addColumn<FieldValue>("value");
    QTest::addColumn<QByteArray>("json");
    const QDateTime moment(QDate(2024, 3, 9), QTime(23, 5, 1, 250), QTimeZone::utc());
    QTest::newRow("null") << FieldValue() << QByteArray(R"({"nullValue":null})");
    QTest::newRow("bool") << FieldValue(true) << QByteArray(R"({"booleanValue":true})");
    // Sent as text because many JSON readers keep numbers as doubles, which are exact only up to 2
    // to the power of 53; this value would be rounded.
    QTest::newRow("int64 max as decimal text")
        << FieldValue(std::numeric_limits<qint64>::max())
        << QByteArray(R"({"integerValue":"9223372036854775807"})");
    QTest::newRow("negative int") << FieldValue(-12) << QByteArray(R"({"integerValue":"-12"})");
    QTest::newRow("double") << FieldValue(1.5) << QByteArray(R"({"doubleValue":1.5})");
    // JSON has no number for infinity, so it travels as a word.
    QTest::newRow("infinity") << FieldValue(-HUGE_VAL)
                              << QByteArray(R"({"doubleValue":"-Infinity"})");
    QTest::newRow("string") << FieldValue(u"名前 \"x\""_s)
                            << QByteArray(R"({"stringValue":"名前 \"x\""})");
    QTest::newRow("timestamp in UTC")
        << FieldValue(moment) << QByteArray(R"({"timestampValue":"2024-03-09T23:05:01.250Z"})");
    // An empty array leaves out "values" altogether, and reading has to accept that form as well.
    QTest::newRow("empty array") << FieldValue(FieldArray {}) << QByteArray(R"({"arrayValue":{}})");
    QTest::newRow("array")
        << FieldValue(FieldArray { 1, u"a"_s })
        << QByteArray(R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})");
    QTest::newRow("nested map")
        << FieldValue(FieldMap { { u"h"_s, FieldMap { { u"0"_s, 3 } } } })
        << QByteArray(
               R"({"mapValue":{"fields":{"h":{"mapValue":{"fields":{"0":{"integerValue":"3"}}}}}}})");
}

void TestRestMapping::valuesMapBothWays()
{
    QFETCH(FieldValue, value);
    QFETCH(QByteArray, json);
    QCOMPARE(compact(RestValue::toJson(value)), json);
    // Reading the expected text must give back the very same value, type included.
    QCOMPARE(RestValue::fromJson(parse(json)), std::optional(value));
}

// Kept out of the table above because NaN is not equal to itself, so the comparison after reading
// would fail even when the mapping is right.
void TestRestMapping::notANumberTravelsAsText()
{
    QCOMPARE(compact(RestValue::toJson(FieldValue(std::nan("")))),
        QByteArray(R"({"doubleValue":"NaN"})"));
    const std::optional<FieldValue> read = RestValue::fromJson(parse(R"({"doubleValue":"NaN"})"));
    QVERIFY(read && read->toDouble() && std::isnan(*read->toDouble()));
}

void TestRestMapping::serverFormsAreRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<FieldValue>("expected");
    // All timestamp rows share one UTC second and differ only in the milliseconds.
    const auto at = [](int ms) {
        return FieldValue(QDateTime(QDate(2026, 12, 20), QTime(22, 14, 58, ms), QTimeZone::utc()));
    };
    // Cut, not rounded: .180999 gives 180 ms, where rounding would give 181.
    QTest::newRow("microseconds are cut")
        << QByteArray(R"({"timestampValue":"2026-12-20T22:14:58.180999Z"})") << at(180);
    QTest::newRow("nanoseconds") << QByteArray(
        R"({"timestampValue":"2026-12-20T22:14:58.000000001Z"})")
                                 << at(0);
    QTest::newRow("no fraction") << QByteArray(R"({"timestampValue":"2026-12-20T22:14:58Z"})")
                                 << at(0);
    // 07:14:58.5 on the 21st at nine hours ahead is 22:14:58.5 on the 20th in UTC, and the single
    // digit .5 means 500 ms, not 5.
    QTest::newRow("offset") << QByteArray(R"({"timestampValue":"2026-12-21T07:14:58.5+09:00"})")
                            << at(500);
    // The key decides the type: a 3 without a fraction still becomes a double.
    QTest::newRow("whole double") << QByteArray(R"({"doubleValue":3})") << FieldValue(3.0);
    // Writing always uses text for integers, but reading takes a plain number too.
    QTest::newRow("integer as number") << QByteArray(R"({"integerValue":7})") << FieldValue(7);
}

void TestRestMapping::serverFormsAreRead()
{
    QFETCH(QByteArray, json);
    QFETCH(FieldValue, expected);
    QCOMPARE(RestValue::fromJson(parse(json)), std::optional(expected));
}

void TestRestMapping::unreadableValuesAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("bytes") << QByteArray(R"({"bytesValue":"AAE="})");
    QTest::newRow("reference") << QByteArray(
        R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})");
    // The whole text must be a number; reading the leading 12 would invent a value.
    QTest::newRow("integer not a number") << QByteArray(R"({"integerValue":"12x"})");
    // Converting a double this large to a 64-bit integer is undefined in C++, so the range has to
    // be checked first.
    QTest::newRow("integer beyond range") << QByteArray(R"({"integerValue":1e300})");
    QTest::newRow("bool as text") << QByteArray(R"({"booleanValue":"true"})");
    QTest::newRow("bad timestamp") << QByteArray(R"({"timestampValue":"yesterday"})");
    // With two kinds present neither can be preferred, so the value is refused.
    QTest::newRow("two kinds") << QByteArray(R"({"stringValue":"a","integerValue":"1"})");
    // One unreadable element discards the whole array; dropping just that element would shift the
    // positions of those after it.
    QTest::newRow("array with a bad element")
        << QByteArray(R"({"arrayValue":{"values":[{"x":1}]}})");
    QTest::newRow("map not an object") << QByteArray(R"({"mapValue":[1]})");
}

void TestRestMapping::unreadableValuesAreLeftOut()
{
    QFETCH(QByteArray, json);
    QCOMPARE(RestValue::fromJson(parse(json)), std::nullopt);
    // The same value is then placed among a document's fields, where it must vanish without taking
    // its readable neighbour along.
    const QJsonObject fields { { u"bad"_s, parse(json) },
        { u"good"_s, parse(R"({"integerValue":"1"})") } };
    QCOMPARE(RestValue::fieldsFromJson(fields), (FieldMap { { u"good"_s, 1 } }));
}

void TestRestMapping::valuesThatCannotBeWritten()
{
    // The marker is written as a transform on a field path, and an array element has no such path.
    QVERIFY(RestValue::problemWriting(FieldArray { 1, ServerTimestamp {} }));
    // An invalid date is buried in a map in an array in a map, so the check has to descend through
    // both kinds of container.
    QVERIFY(RestValue::problemWriting(
        FieldMap { { u"a"_s, FieldArray { FieldMap { { u"t"_s, QDateTime() } } } } }));
    // Directly inside a map the marker has a path of its own and is fine.
    QVERIFY(!RestValue::problemWriting(FieldMap { { u"t"_s, ServerTimestamp {} } }));
}

void TestRestMapping::writesCarryMasksAndTransforms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FieldMap>("data");
    QTest::addColumn<QByteArray>("expected");
    // One input for three kinds of write: a plain field, a map mixing a value with a marker, and
    // an empty map. In each result "t" is missing from the fields and appears only as the
    // transform on "m.t".
    const FieldMap nested { { u"a"_s, 1 },
        { u"m"_s, FieldMap { { u"x"_s, 2 }, { u"t"_s, ServerTimestamp {} } } },
        { u"e"_s, FieldMap {} } };
    QTest::newRow("set replaces: no mask, transform for the marker")
        << u"set"_s << nested
        << QByteArray(
               R"({"update":{"fields":{"a":{"integerValue":"1"},"e":{"mapValue":{"fields":{}}},)"
               R"("m":{"mapValue":{"fields":{"x":{"integerValue":"2"}}}}},"name":"N"},)"
               R"("updateTransforms":[{"fieldPath":"m.t","setToServerValue":"REQUEST_TIME"}]})");
    // The mask names "m.x" and not "m", so other keys already stored in "m" survive the merge.
    QTest::newRow("merge masks the leaves; an empty map is a leaf")
        << u"merge"_s << nested
        << QByteArray(
               R"({"update":{"fields":{"a":{"integerValue":"1"},"e":{"mapValue":{"fields":{}}},)"
               R"("m":{"mapValue":{"fields":{"x":{"integerValue":"2"}}}}},"name":"N"},)"
               R"("updateMask":{"fieldPaths":["a","e","m.x"]},)"
               R"("updateTransforms":[{"fieldPath":"m.t","setToServerValue":"REQUEST_TIME"}]})");
    // Sending "m" as an empty map under the mask would wipe its stored keys, so only the transform
    // may mention it.
    QTest::newRow("merge of only a marker in a map writes no map")
        << u"merge"_s << FieldMap { { u"m"_s, FieldMap { { u"t"_s, ServerTimestamp {} } } } }
        << QByteArray(
               R"({"update":{"fields":{},"name":"N"},"updateMask":{"fieldPaths":[]},)"
               R"("updateTransforms":[{"fieldPath":"m.t","setToServerValue":"REQUEST_TIME"}]})");
    // Here the mask names "m" as a whole, so the stored map is replaced, unlike in the merge. The
    // precondition makes the write fail if the document does not exist.
    QTest::newRow("update masks top-level fields and needs the document")
        << u"update"_s << nested
        << QByteArray(
               R"({"currentDocument":{"exists":true},"update":{"fields":{"a":{"integerValue":"1"},)"
               R"("e":{"mapValue":{"fields":{}}},"m":{"mapValue":{"fields":{"x":{"integerValue":"2"}}}}},)"
               R"("name":"N"},"updateMask":{"fieldPaths":["a","e","m"]},)"
               R"("updateTransforms":[{"fieldPath":"m.t","setToServerValue":"REQUEST_TIME"}]})");
    // The empty mask must still be sent: a write without a mask is what set produces, and that
    // would replace the document with nothing.
    QTest::newRow("merge of nothing")
        << u"merge"_s << FieldMap {}
        << QByteArray(R"({"update":{"fields":{},"name":"N"},"updateMask":{"fieldPaths":[]}})");
}

void TestRestMapping::writesCarryMasksAndTransforms()
{
    QFETCH(QString, kind);
    QFETCH(FieldMap, data);
    QFETCH(QByteArray, expected);
    // Any kind other than "set" and "merge" is run as an update.
    const QJsonObject write = kind == u"set" ? RestWrite::set(u"N"_s, data)
        : kind == u"merge"                   ? RestWrite::merge(u"N"_s, data)
                                             : RestWrite::update(u"N"_s, data);
    QCOMPARE(compact(write), expected);
}

void TestRestMapping::fieldPathsQuoteWhatIsNotSimple_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("path");
    QTest::newRow("simple") << QStringList { u"hourly_1"_s, u"_x"_s } << u"hourly_1._x"_s;
    // A segment may contain digits, as "hourly_1" does, but one that starts with a digit needs the
    // quotes.
    QTest::newRow("digit first") << QStringList { u"h"_s, u"0"_s } << u"h.`0`"_s;
    // Unquoted, the dot would split this single name into two segments.
    QTest::newRow("dot and blank") << QStringList { u"a.b c"_s } << u"`a.b c`"_s;
    // Without the C++ escapes, a`b\c becomes `a\`b\\c`: the backtick and the backslash each gain a
    // backslash inside the quotes.
    QTest::newRow("backtick and backslash") << QStringList { u"a`b\\c"_s } << u"`a\\`b\\\\c`"_s;
    QTest::newRow("non-ASCII") << QStringList { u"名前"_s } << u"`名前`"_s;
}

void TestRestMapping::fieldPathsQuoteWhatIsNotSimple()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, path);
    QCOMPARE(RestWrite::fieldPath(segments), path);
}

void TestRestMapping::documentPathsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    // The number of segments decides: an even count names a document, an odd count a collection.
    // Malformed paths are neither.
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("collection");
    QTest::newRow("document") << u"users/u1"_s << true << false;
    QTest::newRow("nested document") << u"users/u1/typing_records/d_2024-01-01"_s << true << false;
    QTest::newRow("collection") << u"users"_s << false << true;
    QTest::newRow("nested collection") << u"users/u1/typing_records"_s << false << true;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("leading slash") << u"/users/u1"_s << false << false;
    // The slash leaves an empty third segment; it must not be dropped to make a valid document
    // path.
    QTest::newRow("trailing slash") << u"users/u1/"_s << false << false;
    QTest::newRow("double slash") << u"users//u1"_s << false << false;
    QTest::newRow("dot") << u"users/."_s << false << false;
    // Four segments would otherwise pass as a document, but URL handling may resolve the dots and
    // lead to another path.
    QTest::newRow("dot dot") << u"users/u1/../u2"_s << false << false;
}

void TestRestMapping::documentPathsAreChecked()
{
    QFETCH(QString, path);
    QFETCH(bool, document);
    QFETCH(bool, collection);
    QCOMPARE(DocumentPath::document(path).has_value(), document);
    QCOMPARE(DocumentPath::collection(path).has_value(), collection);
}

void TestRestMapping::segmentsAreEncodedOneByOne()
{
    // Escaping works within each segment and the joining slashes stay plain. The last character
    // becomes three escapes, one for each of its UTF-8 bytes.
    QCOMPARE(DocumentPath::encoded({ u"a b"_s, u"?#%"_s, u"名"_s }),
        QByteArray("a%20b/%3F%23%25/%E5%90%8D"));
    // A slash in an id would turn one child into two segments, so the result is empty rather than
    // an escaped path.
    QCOMPARE(DocumentPath::child(u"users"_s, u"a/b"_s), std::nullopt);
    QCOMPARE(DocumentPath::child(u"users"_s, u".."_s), std::nullopt);
    QCOMPARE(DocumentPath::child(u"users"_s, u"u1"_s), std::optional(u"users/u1"_s));
}

QTEST_GUILESS_MAIN(TestRestMapping)
#include "test_rest_mapping.moc"
