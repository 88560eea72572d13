// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/FirestoreService.h"

#include "cloud/DiagnosticLog.h"
#include "cloud/firestore/DocumentPath.h"
#include "cloud/firestore/DocumentStore.h"

using namespace Qt::StringLiterals;

namespace {

// Runs reads, writes, queries and batches against the document store as coroutines, and publishes
// the user's name. The awaited operations turn store errors into FirestoreError and throw them to
// the caller, while the user-document flow, which nobody awaits, catches and logs them. Fetching a
// name reads the user's document; if there is none, it is created and the default name is
// published. The store is held weakly and checked through store() just before each call, so a
// destroyed store gives an error instead of a dangling reference.
const auto usersCollection = u"users"_s;

DocumentStore& store(const QPointer<DocumentStore>& db)
{
    // Callers invoke this inside their try blocks, so a missing store takes the same path as an
    // error the store reports itself.
    if (!db)
        throw DocumentStoreError::store(
            StoreErrorCode::unavailable, u"The document store is gone."_s);
    return *db;
}

// Builds the path of the user's document, or throws when the uid cannot be a child of the
// collection. Both flows call it inside their try blocks, so a bad uid is logged and no request is
// made.
QString userDocumentPath(const QString& uid)
{
    const std::optional<QString> path = DocumentPath::child(usersCollection, uid);
    if (!path)
        throw DocumentStoreError::store(StoreErrorCode::invalidArgument,
            u"\"%1\" is not a valid document identifier."_s.arg(uid));
    return *path;
}

std::optional<FilterOperator> filterOperator(const QString& op)
{
    if (op == u"==")
        return FilterOperator::equal;
    if (op == u">")
        return FilterOperator::greaterThan;
    if (op == u">=")
        return FilterOperator::greaterThanOrEqual;
    if (op == u"<")
        return FilterOperator::lessThan;
    if (op == u"<=")
        return FilterOperator::lessThanOrEqual;
    return std::nullopt;
}

QString nameFrom(const FieldMap& fields)
{
    const auto name = fields.constFind(u"name"_s);
    // A missing field and a field that is not a string both end in the placeholder name below.
    if (name != fields.cend() && name->toString())
        return *name->toString();
    return u"名前なし"_s;
}

} // namespace

// The user-document completions, as coroutines that take their holds as
// arguments: the read holds the service weakly, the creation strongly.
class UserDocumentFlow final {
public:
    // The arguments are taken by value because the coroutine outlives the call that started it. A
    // reference to the caller's uid could dangle after the first suspension.
    static QCoro::Task<void> read(
        QPointer<FirestoreService> service, QPointer<DocumentStore> db, QString uid)
    {
        std::optional<DocumentSnapshot> snapshot;
        std::optional<DocumentStoreError> error;
        try {
            const QString path = userDocumentPath(uid);
            snapshot = co_await store(db).getDocument(path);
        } catch (const DocumentStoreError& failure) {
            error = failure;
        }
        if (error) {
            DiagnosticLog::writeLine(
                u"FirestoreService: ユーザー情報の取得エラー - "_s + error->localizedDescription());
            co_return;
        }
        if (snapshot && snapshot->exists) {
            if (service)
                service->setUserName(nameFrom(snapshot->fields));
            co_return;
        }
        DiagnosticLog::writeLine(u"FirestoreService: ユーザードキュメントが存在しません"_s);
        // The service may have been destroyed during the read; in that case no document is
        // created.
        if (service)
            service->createUserDocument(uid);
    }

    static QCoro::Task<void> create(std::shared_ptr<FirestoreService> holder,
        QPointer<FirestoreService> service, QPointer<DocumentStore> db, QString uid)
    {
        const FieldMap fields { { u"name"_s, u"新規ユーザー"_s },
            { u"createdAt"_s, ServerTimestamp {} } };
        std::optional<DocumentStoreError> error;
        try {
            const QString path = userDocumentPath(uid);
            co_await store(db).setDocument(path, fields, false);
        } catch (const DocumentStoreError& failure) {
            error = failure;
        }
        if (error) {
            DiagnosticLog::writeLine(u"FirestoreService: ユーザードキュメントの作成エラー - "_s
                + error->localizedDescription());
            co_return;
        }
        DiagnosticLog::writeLine(u"FirestoreService: 新規ユーザードキュメントを作成しました"_s);
        // With a holder the service is still alive here. Without one it may have gone during the
        // write, and the weak pointer is then null.
        if (service)
            service->setUserName(u"新規ユーザー"_s);
        holder.reset(); // the owner's release may take effect from here
    }
};

FirestoreService::FirestoreService()
    : m_db(&DocumentStore::current())
{
}

FirestoreService::~FirestoreService() = default;

QCoro::Task<void> FirestoreService::setDocument(FieldMap data, QString path, bool merge)
{
    // A local copy in the coroutine's frame, so the code does not go back to a member of the
    // service after a suspension.
    const QPointer<DocumentStore> db = m_db;
    try {
        co_await store(db).setDocument(path, data, merge);
    } catch (const DocumentStoreError& failure) {
        throw mapFirestoreError(failure);
    }
}

QCoro::Task<QList<FieldMap>> FirestoreService::queryDocuments(
    QString collectionPath, QList<QueryFilter> filters)
{
    const QPointer<DocumentStore> db = m_db;
    Query query(collectionPath);
    for (const QueryFilter& filter : filters) {
        // Filters are joined one by one onto the query. Given one filter with "==" and one with
        // "!=", only the first is added, since filterOperator has no match for the second.
        if (const std::optional<FilterOperator> op = filterOperator(filter.op))
            query = query.where(filter.field, *op, filter.value);
    }
    QList<DocumentSnapshot> documents;
    try {
        documents = co_await store(db).runQuery(query);
    } catch (const DocumentStoreError& failure) {
        throw mapFirestoreError(failure);
    }
    QList<FieldMap> results;
    results.reserve(documents.size());
    for (const DocumentSnapshot& document : std::as_const(documents))
        results.append(document.fields);
    co_return results;
}

QCoro::Task<void> FirestoreService::commitBatch(QList<BatchOperation> operations)
{
    const QPointer<DocumentStore> db = m_db;
    WriteBatch batch;
    // Operations enter the batch in list order, and nothing is sent until the commit. An empty
    // list still commits an empty batch.
    for (const BatchOperation& operation : operations) {
        if (operation.type == u"set")
            batch.set(operation.path, operation.data, true);
        else if (operation.type == u"update")
            batch.update(operation.path, operation.data);
        else if (operation.type == u"delete")
            batch.remove(operation.path);
    }
    try {
        co_await store(db).commit(batch);
    } catch (const DocumentStoreError& failure) {
        throw mapFirestoreError(failure);
    }
}

void FirestoreService::fetchUserName(const QString& uid)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    UserDocumentFlow::read(QPointer(this), m_db, uid);
}

void FirestoreService::createUserDocument(const QString& uid)
{
    // Owners normally hold the service in a shared_ptr; without one the
    // write still completes and only the name is lost with the service.
    UserDocumentFlow::create(weak_from_this().lock(), QPointer(this), m_db, uid);
}

FirestoreError FirestoreService::mapFirestoreError(const DocumentStoreError& error)
{
    // Must come before the switch, which reads the code as a StoreErrorCode; that holds only for
    // errors of the store itself.
    if (!error.isStoreError())
        return FirestoreError(FirestoreError::Kind::unknown, error);
    switch (StoreErrorCode(error.code())) {
    // Without an underlying error, what() returns "permissionDenied" here and not the store's
    // text.
    case StoreErrorCode::permissionDenied:
        return FirestoreError(FirestoreError::Kind::permissionDenied);
    case StoreErrorCode::unavailable:
        return FirestoreError(FirestoreError::Kind::networkError, error);
    default:
        return FirestoreError(FirestoreError::Kind::unknown, error);
    }
}

void FirestoreService::setUserName(const QString& name)
{
    if (m_userName == name)
        return;
    m_userName = name;
    Q_EMIT userNameChanged();
}
