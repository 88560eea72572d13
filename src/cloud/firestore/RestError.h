// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/DocumentStoreError.h"

#include <QByteArray>
#include <QNetworkReply>

// How failed REST calls become errors in the document store's domain.
namespace RestError {

// The canonical code of a REST error "status" text ("PERMISSION_DENIED" ...);
// unknown for texts it does not know.
StoreErrorCode codeForStatus(const QString& status);
// The code an HTTP status stands for when the body names none.
StoreErrorCode codeForHttpStatus(int httpStatus);

// The error of a finished request: transport failures (refused, host not
// found, TLS, timeout) are unavailable; HTTP failures take the status and
// message of the REST error body.
DocumentStoreError fromResponse(QNetworkReply::NetworkError networkError,
    const QString& networkDescription, int httpStatus, const QByteArray& body);

} // namespace RestError
