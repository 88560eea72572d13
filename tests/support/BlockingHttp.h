// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Plain HTTP calls that wait for their answer, for test set-up and checks.
namespace BlockingHttp {

struct Response {
    int status = 0; // HTTP status; 0 when no answer came
    QByteArray body;
    QString error; // transport failure, if any
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

Response send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
    const Headers& headers = {});

} // namespace BlockingHttp
