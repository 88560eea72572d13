// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/RestError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace RestError {

// Turns the outcome of a failed REST call into one DocumentStoreError. fromResponse() first sets
// apart failures of the connection itself, then looks for an error object in the body; its status
// text decides the code, and the HTTP status is used only when that text is absent. The message
// comes from the body too, with a generated or network text as the fallback.
StoreErrorCode codeForStatus(const QString& status)
{
    static const QHash<QString, StoreErrorCode> codes {
        { u"OK"_s, StoreErrorCode::ok },
        { u"CANCELLED"_s, StoreErrorCode::cancelled },
        { u"UNKNOWN"_s, StoreErrorCode::unknown },
        { u"INVALID_ARGUMENT"_s, StoreErrorCode::invalidArgument },
        { u"DEADLINE_EXCEEDED"_s, StoreErrorCode::deadlineExceeded },
        { u"NOT_FOUND"_s, StoreErrorCode::notFound },
        { u"ALREADY_EXISTS"_s, StoreErrorCode::alreadyExists },
        { u"PERMISSION_DENIED"_s, StoreErrorCode::permissionDenied },
        { u"RESOURCE_EXHAUSTED"_s, StoreErrorCode::resourceExhausted },
        { u"FAILED_PRECONDITION"_s, StoreErrorCode::failedPrecondition },
        { u"ABORTED"_s, StoreErrorCode::aborted },
        { u"OUT_OF_RANGE"_s, StoreErrorCode::outOfRange },
        { u"UNIMPLEMENTED"_s, StoreErrorCode::unimplemented },
        { u"INTERNAL"_s, StoreErrorCode::internal },
        { u"UNAVAILABLE"_s, StoreErrorCode::unavailable },
        { u"DATA_LOSS"_s, StoreErrorCode::dataLoss },
        { u"UNAUTHENTICATED"_s, StoreErrorCode::unauthenticated },
    };
    return codes.value(status, StoreErrorCode::unknown);
}

// Used only when the body gives no status text. An HTTP status can cover several canonical codes,
// so this is the coarser source: 409, for one, becomes aborted here, while a body saying
// ALREADY_EXISTS keeps its own code.
StoreErrorCode codeForHttpStatus(int httpStatus)
{
    switch (httpStatus) {
    case 400:
        return StoreErrorCode::invalidArgument;
    case 401:
        return StoreErrorCode::unauthenticated;
    case 403:
        return StoreErrorCode::permissionDenied;
    case 404:
        return StoreErrorCode::notFound;
    case 409:
        return StoreErrorCode::aborted;
    case 412:
        return StoreErrorCode::failedPrecondition;
    case 429:
        return StoreErrorCode::resourceExhausted;
    case 499:
        return StoreErrorCode::cancelled;
    case 500:
        return StoreErrorCode::internal;
    case 501:
        return StoreErrorCode::unimplemented;
    case 502:
    case 503:
        return StoreErrorCode::unavailable;
    case 504:
        return StoreErrorCode::deadlineExceeded;
    default:
        // Also reached by a status of 0 and by redirects such as 302.
        return StoreErrorCode::unknown;
    }
}

namespace {

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy failures below 200; content and
    // protocol errors (the HTTP statuses among them) come after.
    return error != QNetworkReply::NoError && int(error) < 200;
}

QJsonObject errorObject(const QByteArray& body)
{
    // A body that is not JSON gives a null document, which ends as an empty object below, so
    // callers see missing fields instead of a parse failure.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A failed query may answer with an array holding the error.
    const QJsonArray array = document.array();
    const QJsonObject object = document.isArray()
        ? (array.isEmpty() ? QJsonObject {} : array.first().toObject())
        : document.object();
    return object.value(u"error").toObject();
}

} // namespace

DocumentStoreError fromResponse(QNetworkReply::NetworkError networkError,
    const QString& networkDescription, int httpStatus, const QByteArray& body)
{
    // Checked before the body is looked at: when the connection failed, neither the HTTP status
    // nor the data received so far decides the code.
    if (isTransportFailure(networkError))
        return DocumentStoreError::store(StoreErrorCode::unavailable, networkDescription);
    const QJsonObject error = errorObject(body);
    const QString status = error.value(u"status").toString();
    // A status text that is present but not in the table gives unknown; it does not fall back to
    // the HTTP status. With HTTP 400 and "NOT_FOUND" in the body, the result is notFound.
    const StoreErrorCode code
        = status.isEmpty() ? codeForHttpStatus(httpStatus) : codeForStatus(status);
    QString message = error.value(u"message").toString().trimmed();
    // An HTTP status of 0 means that none was received, so only Qt's own description is left to
    // show.
    if (message.isEmpty())
        message = httpStatus ? u"The server answered with HTTP status %1."_s.arg(httpStatus)
                             : networkDescription;
    return DocumentStoreError::store(code, message);
}

} // namespace RestError
