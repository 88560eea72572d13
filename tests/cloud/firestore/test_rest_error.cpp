// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/RestError.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Feeds made-up replies straight into the mapping from REST answers to store errors, without any
// network. The rows pin down what takes precedence: a status named in the JSON body, then the HTTP
// status, and the network error only when no HTTP answer arrived. A second test goes through the
// canonical status names one by one, so the numbers in the rows rest on a checked table.
class TestRestError final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responsesBecomeStoreErrors_data();
    void responsesBecomeStoreErrors();
    void everyCanonicalStatusHasItsCode();
};

void TestRestError::responsesBecomeStoreErrors_data()
{
    // Held as an int and cast back to the Qt enum in the test, which spares registering the enum
    // as a column type.
    QTest::addColumn<int>("networkError");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    // The number inside the body is 400 in every row, even where the HTTP status is 403 or 503, so
    // a mapping that relied on it would be caught.
    const auto body = [](const char* status, const char* message) -> QByteArray {
        return QByteArray(R"({"error":{"code":400,"status":")") + status + R"(","message":")"
            + message + R"("}})";
    };
    QTest::newRow("permission denied")
        << int(QNetworkReply::ContentAccessDenied) << 403
        << body("PERMISSION_DENIED", "Missing or insufficient permissions.") << 7
        << u"Missing or insufficient permissions."_s;
    QTest::newRow("unavailable") << int(QNetworkReply::ServiceUnavailableError) << 503
                                 << body("UNAVAILABLE", "try later") << 14 << u"try later"_s;
    QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << 404
                               << body("NOT_FOUND", "gone") << 5 << u"gone"_s;
    // HTTP 400 is shared by several statuses; only the name in the body leads to 9 here.
    QTest::newRow("status wins over HTTP code")
        << int(QNetworkReply::ProtocolInvalidOperationError) << 400
        << body("FAILED_PRECONDITION", "no") << 9 << u"no"_s;
    // An unfamiliar name falls back to 2, unknown, but the server's message is still passed on.
    QTest::newRow("unknown status") << int(QNetworkReply::ProtocolInvalidOperationError) << 400
                                    << body("SOMETHING_NEW", "x") << 2 << u"x"_s;
    // Queries wrap the error object in an array, so the first element has to be looked into.
    QTest::newRow("query answers with an array")
        << int(QNetworkReply::ProtocolInvalidOperationError) << 400
        << QByteArray(R"([{"error":{"status":"INVALID_ARGUMENT","message":"bad"}}])") << 3
        << u"bad"_s;
    // Without a message from the server the description is composed from the HTTP status.
    QTest::newRow("no body: HTTP status decides")
        << int(QNetworkReply::ContentAccessDenied) << 403 << QByteArray() << 7
        << u"The server answered with HTTP status 403."_s;
    // An array without elements must count as no body at all, not be read at its first position.
    QTest::newRow("empty array body")
        << int(QNetworkReply::InternalServerError) << 500 << QByteArray("[]") << 13
        << u"The server answered with HTTP status 500."_s;
    // Qt reports no network error for a redirect, so the missing error must not be mistaken for
    // success.
    QTest::newRow("redirect") << int(QNetworkReply::NoError) << 302 << QByteArray("<html>") << 2
                              << u"The server answered with HTTP status 302."_s;
    // HTTP status 0 means no answer came. From here on each row expects 14 and the network layer's
    // own text, the "net" passed in by the test.
    QTest::newRow("connection refused")
        << int(QNetworkReply::ConnectionRefusedError) << 0 << QByteArray() << 14 << u"net"_s;
    QTest::newRow("host not found")
        << int(QNetworkReply::HostNotFoundError) << 0 << QByteArray() << 14 << u"net"_s;
    QTest::newRow("TLS failure") << int(QNetworkReply::SslHandshakeFailedError) << 0 << QByteArray()
                                 << 14 << u"net"_s;
    QTest::newRow("timeout") << int(QNetworkReply::OperationCanceledError) << 0 << QByteArray()
                             << 14 << u"net"_s;
    QTest::newRow("proxy refused")
        << int(QNetworkReply::ProxyConnectionRefusedError) << 0 << QByteArray() << 14 << u"net"_s;
}

void TestRestError::responsesBecomeStoreErrors()
{
    QFETCH(int, networkError);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, description);
    const DocumentStoreError error = RestError::fromResponse(
        QNetworkReply::NetworkError(networkError), u"net"_s, httpStatus, body);
    QCOMPARE(error.domain(), DocumentStoreError::storeDomain());
    QCOMPARE(error.code(), code);
    QCOMPARE(error.localizedDescription(), description);
}

void TestRestError::everyCanonicalStatusHasItsCode()
{
    // The position is the code, from 0 for "OK" to 16 for "UNAUTHENTICATED"; reordering the list
    // would break the check.
    const char* statuses[] = { "OK", "CANCELLED", "UNKNOWN", "INVALID_ARGUMENT",
        "DEADLINE_EXCEEDED", "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED",
        "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "ABORTED", "OUT_OF_RANGE", "UNIMPLEMENTED",
        "INTERNAL", "UNAVAILABLE", "DATA_LOSS", "UNAUTHENTICATED" };
    for (int code = 0; code < int(std::size(statuses)); ++code)
        QCOMPARE(int(RestError::codeForStatus(QString::fromLatin1(statuses[code]))), code);
}

QTEST_GUILESS_MAIN(TestRestError)
#include "test_rest_error.moc"
