// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"
#include "cloud/firestore/FieldValue.h"
#include "cloud/network/RequestLimits.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class AccessTokenProvider;

/// One document as read: whether it exists and its fields.
struct DocumentSnapshot {
    QString path;
    bool exists = false;
    FieldMap fields;
};

/// The comparisons a query condition can make.
enum class FilterOperator { equal, greaterThan, greaterThanOrEqual, lessThan, lessThanOrEqual };

/// A query on one collection; conditions chain as a conjunction.
class Query final {
public:
    struct Condition {
        QString field;
        FilterOperator op;
        FieldValue value;
    };

    explicit Query(QString collectionPath)
        : m_collectionPath(std::move(collectionPath))
    {
    }

    /// This query with one more condition.
    Query where(const QString& field, FilterOperator op, const FieldValue& value) const;

    const QString& collectionPath() const { return m_collectionPath; }
    const QList<Condition>& conditions() const { return m_conditions; }

private:
    QString m_collectionPath;
    QList<Condition> m_conditions;
};

/// Writes applied together, in order, by one DocumentStore::commit.
class WriteBatch final {
public:
    enum class Kind { set, merge, update, remove };
    struct Write {
        Kind kind;
        QString path;
        FieldMap data;
    };

    /// Without `merge` the document becomes exactly `data`; with it the
    /// given fields are written (nested maps merge) and all others kept.
    void set(const QString& path, const FieldMap& data, bool merge);
    /// Replaces the named top-level fields of a document that must exist.
    void update(const QString& path, const FieldMap& data);
    void remove(const QString& path);

    const QList<Write>& writes() const { return m_writes; }

private:
    QList<Write> m_writes;
};

/// A client of Cloud Firestore over its REST API v1. With
/// FIRESTORE_EMULATOR_HOST=host:port set at construction it talks plain HTTP
/// to that emulator instead. Every failure is thrown as a DocumentStoreError
/// in DocumentStoreError::storeDomain(); paths name documents or collections
/// from the database root. Use on the thread it lives in.
class DocumentStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentStore)

public:
    /// A store of `projectId`; without one, of the configured backend's
    /// project at the time of each request.
    explicit DocumentStore(
        std::optional<QString> projectId = std::nullopt, QObject* parent = nullptr);
    ~DocumentStore() override;

    /// The process's one default store, for the configured backend. Every
    /// operation fails until the backend is configured. Tests put in a store
    /// of their own with a ReplacedDefault over processDefault(); objects
    /// take the default store when they are made.
    static DocumentStore& current() { return processDefault().instance(); }
    static ProcessDefault<DocumentStore>& processDefault();

    /// Where ID tokens for the Authorization header come from; none sends
    /// requests without one.
    void setAccessTokenProvider(std::shared_ptr<AccessTokenProvider> provider);
    /// Longest silence during a request.
    void setTimeout(std::chrono::milliseconds timeout);
    /// Longest a whole request may take.
    void setDeadline(std::chrono::milliseconds deadline);
    void setMaximumResponseSize(qint64 bytes);

    /// The project requests go to now; none while not configured.
    std::optional<QString> projectId() const;
    /// Whether requests go to a local emulator.
    bool usesEmulator() const { return m_emulator; }

    QCoro::Task<void> setDocument(QString path, FieldMap data, bool merge);
    /// A document that does not exist is a snapshot saying so, not an error.
    QCoro::Task<DocumentSnapshot> getDocument(QString path);
    /// The matching documents in the order the server lists them.
    QCoro::Task<QList<DocumentSnapshot>> runQuery(Query query);
    /// Sends the batch's writes in one commit, also when there are none.
    QCoro::Task<void> commit(WriteBatch batch);

private:
    struct Response;
    enum class Method { get, post };

    QString requireProject() const;
    static QString databaseName(const QString& project);
    QCoro::Task<std::optional<QString>> accessToken(std::optional<QString> rejected);
    QCoro::Task<Response> send(Method method, QString resource, QByteArray body);
    QCoro::Task<Response> sendOnce(
        Method method, QString resource, QByteArray body, std::optional<QString> token);

    std::optional<QString> m_projectId;
    QUrl m_base;
    bool m_emulator = false;
    std::shared_ptr<AccessTokenProvider> m_tokens;
    RequestLimits m_limits;
};
