// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Canonical codes of the document store's own error domain.
enum class StoreErrorCode : int {
    ok = 0,
    cancelled = 1,
    unknown = 2,
    invalidArgument = 3,
    deadlineExceeded = 4,
    notFound = 5,
    alreadyExists = 6,
    permissionDenied = 7,
    resourceExhausted = 8,
    failedPrecondition = 9,
    aborted = 10,
    outOfRange = 11,
    unimplemented = 12,
    internal = 13,
    unavailable = 14,
    dataLoss = 15,
    unauthenticated = 16,
};

/// An error identified by a domain and an integer code, with a description
/// meant for people. The document store reports its own failures in
/// storeDomain() with a StoreErrorCode; errors of other domains may come from
/// elsewhere (system networking, for example).
class DocumentStoreError final : public std::exception {
public:
    DocumentStoreError(QString domain, int code, QString localizedDescription);

    /// An error in the document store's own domain.
    static DocumentStoreError store(StoreErrorCode code, QString localizedDescription);
    /// The document store's error domain.
    static QString storeDomain();

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& localizedDescription() const { return m_description; }
    bool isStoreError() const { return m_domain == storeDomain(); }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    QByteArray m_what;
};
