// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "cloud/network/RequestLimits.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QObject;

/// Carries the document store's REST requests. The built-in one is the
/// network module's HTTP transport; without the module every request fails
/// as unavailable.
class DocumentTransport {
public:
    enum class Method { get, post };
    struct Request {
        Method method = Method::get;
        QUrl url;
        QByteArray body; // JSON, for a post
        std::optional<QString> idToken; // sent as the bearer credential
        RequestLimits limits;
        QObject* owner = nullptr; // the request ends when it goes
    };

    virtual ~DocumentTransport() = default;

    /// The process-wide transport; tests put in one of their own with a
    /// ReplacedDefault over processDefault().
    static DocumentTransport& current() { return processDefault().instance(); }
    static ProcessDefault<DocumentTransport>& processDefault();

    /// The body of a successful (2xx) response. Every failure is thrown as a
    /// DocumentStoreError in the store domain.
    virtual QCoro::Task<QByteArray> send(Request request) = 0;
};
