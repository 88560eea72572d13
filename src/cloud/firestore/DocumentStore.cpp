// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentStore.h"

#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/AccessTokenProvider.h"
#include "cloud/firestore/DocumentPath.h"
#include "cloud/firestore/DocumentStoreError.h"
#include "cloud/firestore/DocumentTransport.h"
#include "cloud/firestore/RestValue.h"
#include "cloud/firestore/RestWrite.h"
#include "cloud/network/TokenScrubber.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

// Turns document reads, queries and write batches into JSON requests to the Firestore REST API,
// and the replies into snapshots. The public operations check paths and values first, then go
// through send(), which gets a token from accessToken() and leaves each try to sendOnce(). When a
// token is refused as unauthenticated, send() repeats the request at most once with a renewed one.
// setDocument() is a commit() of one write, so both share the same checks. A coroutine can outlast
// the store while it waits, which is why some of them watch it through a QPointer.
struct DocumentStore::Response {
    QByteArray body;
};

namespace {

DocumentStoreError invalidArgument(const QString& description)
{
    return DocumentStoreError::store(StoreErrorCode::invalidArgument, description);
}

DocumentStoreError unreadableResponse()
{
    return DocumentStoreError::store(
        StoreErrorCode::internal, u"The server's response could not be read."_s);
}

// A description never repeats the credential that went with the request.
DocumentStoreError withoutToken(
    const DocumentStoreError& error, const std::optional<QString>& token)
{
    // The empty token is excluded because every text contains the empty string.
    if (!token || token->isEmpty() || !error.localizedDescription().contains(*token))
        return error;
    // Domain and code are kept, so send() and getDocument() can still decide by the code.
    return DocumentStoreError(
        error.domain(), error.code(), scrubTokens(error.localizedDescription(), { *token }));
}

// Throws for the first value that cannot be written. commit() calls it while it builds the
// request, so a bad value in the last write keeps the whole batch from being sent.
void checkWritable(const FieldMap& data)
{
    for (const FieldValue& value : data) {
        if (std::optional<QString> problem = RestValue::problemWriting(value))
            throw invalidArgument(*problem);
    }
}

QString operatorName(FilterOperator op)
{
    switch (op) {
    case FilterOperator::equal:
        return u"EQUAL"_s;
    case FilterOperator::greaterThan:
        return u"GREATER_THAN"_s;
    case FilterOperator::greaterThanOrEqual:
        return u"GREATER_THAN_OR_EQUAL"_s;
    case FilterOperator::lessThan:
        return u"LESS_THAN"_s;
    case FilterOperator::lessThanOrEqual:
        return u"LESS_THAN_OR_EQUAL"_s;
    }
    return {};
}

QJsonObject filterJson(const Query::Condition& condition)
{
    if (condition.value.type() == FieldValue::Type::ServerTimestamp)
        throw invalidArgument(u"A query cannot compare with a server timestamp."_s);
    if (std::optional<QString> problem = RestValue::problemWriting(condition.value))
        throw invalidArgument(*problem);
    const QJsonObject field { { u"fieldPath"_s, RestWrite::fieldPath({ condition.field }) } };
    // Equality with null or NaN has its own filter form in the REST API.
    const double* number = condition.value.toDouble();
    // Only equality takes the unary form; null or NaN with another operator goes out as an
    // ordinary field filter.
    if (condition.op == FilterOperator::equal
        && (condition.value.isNull() || (number && std::isnan(*number)))) {
        return QJsonObject { { u"unaryFilter"_s,
            QJsonObject { { u"op"_s, condition.value.isNull() ? u"IS_NULL"_s : u"IS_NAN"_s },
                { u"field"_s, field } } } };
    }
    return QJsonObject { { u"fieldFilter"_s,
        QJsonObject { { u"field"_s, field }, { u"op"_s, operatorName(condition.op) },
            { u"value"_s, RestValue::toJson(condition.value) } } } };
}

QJsonObject structuredQuery(const QString& collectionId, const QList<Query::Condition>& conditions)
{
    QJsonObject query { { u"from"_s,
        QJsonArray { QJsonObject { { u"collectionId"_s, collectionId } } } } };
    QJsonArray filters;
    for (const Query::Condition& condition : conditions)
        filters.append(filterJson(condition));
    // One filter stands alone and two or more are wrapped in an AND. With none there is no
    // "where", and the query matches the whole collection.
    if (filters.size() == 1) {
        query.insert(u"where"_s, filters.first());
    } else if (filters.size() > 1) {
        query.insert(u"where"_s,
            QJsonObject { { u"compositeFilter"_s,
                QJsonObject { { u"op"_s, u"AND"_s }, { u"filters"_s, filters } } } });
    }
    return query;
}

// The URL path of a project's documents, after the API version.
QString documentsResource(const QString& project)
{
    return u"projects/"_s + QString::fromLatin1(QUrl::toPercentEncoding(project))
        + u"/databases/(default)/documents"_s;
}

} // namespace

Query Query::where(const QString& field, FilterOperator op, const FieldValue& value) const
{
    // Works on a copy, so the query it is called on stays as it was and can serve as the base of
    // several others.
    Query query = *this;
    query.m_conditions.append(Condition { field, op, value });
    return query;
}

void WriteBatch::set(const QString& path, const FieldMap& data, bool merge)
{
    m_writes.append(Write { merge ? Kind::merge : Kind::set, path, data });
}

void WriteBatch::update(const QString& path, const FieldMap& data)
{
    m_writes.append(Write { Kind::update, path, data });
}

void WriteBatch::remove(const QString& path)
{
    m_writes.append(Write { Kind::remove, path, {} });
}

DocumentStore::DocumentStore(std::optional<QString> projectId, QObject* parent)
    : QObject(parent)
    , m_projectId(std::move(projectId))
{
    // Read once, here: a later change of the variable does not move an existing store. A blank
    // value counts as unset.
    const QString emulator = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST").trimmed();
    m_emulator = !emulator.isEmpty();
    // The trailing slash matters, because sendOnce() appends the resource to this base as plain
    // text.
    m_base = m_emulator ? QUrl(u"http://"_s + emulator + u"/v1/"_s)
                        : QUrl(u"https://firestore.googleapis.com/v1/"_s);
}

DocumentStore::~DocumentStore() = default;

namespace {

DocumentStore& processStore()
{
    // The application object owns the store and deletes it. The QPointer then turns null, so a
    // call under a later application object makes a new store instead of returning a dangling one.
    static QPointer<DocumentStore> instance;
    if (!instance)
        instance = new DocumentStore(std::nullopt, QCoreApplication::instance());
    return *instance;
}

} // namespace

ProcessDefault<DocumentStore>& DocumentStore::processDefault()
{
    static ProcessDefault<DocumentStore> slot(&processStore);
    return slot;
}

void DocumentStore::setAccessTokenProvider(std::shared_ptr<AccessTokenProvider> provider)
{
    m_tokens = std::move(provider);
}

// sendOnce() reads the limits for each try, so a change made here also reaches the repeat of a
// request whose first try is still under way.
void DocumentStore::setTimeout(std::chrono::milliseconds timeout)
{
    m_limits.idleTimeout = timeout;
}

void DocumentStore::setDeadline(std::chrono::milliseconds deadline)
{
    m_limits.deadline = deadline;
}

void DocumentStore::setMaximumResponseSize(qint64 bytes)
{
    m_limits.maximumResponseSize = bytes;
}

std::optional<QString> DocumentStore::projectId() const
{
    // A project given at construction wins. Otherwise the configuration is looked up on each call,
    // so a later configure() counts from the next request on.
    if (m_projectId)
        return m_projectId;
    if (std::optional<BackendOptions> options = BackendConfiguration::current())
        return options->projectId;
    return std::nullopt;
}

QString DocumentStore::requireProject() const
{
    const std::optional<QString> project = projectId();
    if (!project)
        throw DocumentStoreError::store(
            StoreErrorCode::failedPrecondition, u"The backend is not configured."_s);
    return *project;
}

// The project is not percent-encoded here, because this name is used inside JSON bodies and
// compared with names in replies; documentsResource() builds the encoded form for URLs.
QString DocumentStore::databaseName(const QString& project)
{
    return u"projects/"_s + project + u"/databases/(default)"_s;
}

QCoro::Task<std::optional<QString>> DocumentStore::accessToken(std::optional<QString> rejected)
{
    const QPointer<DocumentStore> self(this);
    // This copy keeps the provider alive through the wait, even if setAccessTokenProvider()
    // replaces it or the store is destroyed meanwhile.
    const std::shared_ptr<AccessTokenProvider> tokens = m_tokens;
    if (!tokens)
        co_return std::nullopt;
    std::optional<QString> token;
    try {
        // One co_await per statement: GCC 12 runs both arms of a
        // conditional that awaits in each.
        if (rejected)
            token = co_await tokens->refreshedIdToken(*rejected);
        else
            token = co_await tokens->idToken();
    } catch (const DocumentStoreError&) {
        // An error that is already a DocumentStoreError keeps its own code and text. Other
        // exceptions become "unauthenticated" below, without their text.
        throw;
    } catch (const std::exception&) {
        throw DocumentStoreError::store(
            StoreErrorCode::unauthenticated, u"The access token could not be obtained."_s);
    }
    // The store may have been destroyed during the wait. Throwing here keeps the callers, which go
    // on to use its members, from doing so.
    if (!self)
        throw DocumentStoreError::store(
            StoreErrorCode::cancelled, u"The document store was closed."_s);
    co_return token;
}

QCoro::Task<DocumentStore::Response> DocumentStore::send(
    Method method, QString resource, QByteArray body)
{
    const QPointer<DocumentStore> self(this);
    const std::optional<QString> token = co_await accessToken(std::nullopt);
    std::optional<Response> response;
    std::optional<DocumentStoreError> refused;
    try {
        response = co_await sendOnce(method, resource, body, token);
    } catch (const DocumentStoreError& error) {
        // Without a token there is nothing to renew, and other errors would not be cured by a new
        // one.
        if (!token || !error.isStoreError() || error.code() != int(StoreErrorCode::unauthenticated))
            throw;
        // Carried out of the handler because co_await is not allowed inside a catch block.
        refused = error;
    }
    if (response)
        co_return *response;
    // The token may have been revoked or have expired early: one more try
    // with a token the provider renews now.
    const std::optional<QString> renewed = co_await accessToken(token);
    // sendOnce() reads m_base and m_limits, so the store must still exist at this point.
    if (!self)
        throw DocumentStoreError::store(
            StoreErrorCode::cancelled, u"The document store was closed."_s);
    // The same token would meet the same refusal. If token A was refused, a provider that returns
    // B leads to a second try; one that returns A or nothing ends with the first error.
    if (!renewed || renewed == token)
        throw *refused;
    // An error from this second try goes straight to the caller; there is no third.
    co_return co_await sendOnce(method, resource, body, renewed);
}

QCoro::Task<DocumentStore::Response> DocumentStore::sendOnce(
    Method method, QString resource, QByteArray body, std::optional<QString> token)
{
    // Base and resource are joined in encoded form, since the resource's segments are
    // percent-encoded already: a %2F in a segment stays as it is and is not encoded twice.
    DocumentTransport::Request request { method == Method::get ? DocumentTransport::Method::get
                                                               : DocumentTransport::Method::post,
        QUrl::fromEncoded(m_base.toEncoded() + resource.toUtf8(), QUrl::StrictMode), body, token,
        m_limits, this };
    std::optional<QByteArray> data;
    std::optional<DocumentStoreError> failure;
    try {
        data = co_await DocumentTransport::current().send(std::move(request));
    } catch (const DocumentStoreError& error) {
        // The token is taken out of the text here, so neither send() nor its callers see it in an
        // error.
        failure = withoutToken(error, token);
    }
    if (failure)
        throw *failure;
    co_return Response { *data };
}

QCoro::Task<void> DocumentStore::setDocument(QString path, FieldMap data, bool merge)
{
    WriteBatch batch;
    batch.set(path, data, merge);
    co_await commit(std::move(batch));
}

QCoro::Task<DocumentSnapshot> DocumentStore::getDocument(QString path)
{
    // A malformed path fails here, before a project is needed or a request is made.
    const std::optional<QStringList> segments = DocumentPath::document(path);
    if (!segments)
        throw invalidArgument(u"\"%1\" is not a document path."_s.arg(path));
    const QString project = requireProject();

    const QString resource = documentsResource(project) + u"/"_s
        + QString::fromLatin1(DocumentPath::encoded(*segments));
    Response response;
    bool missing = false;
    try {
        response = co_await send(Method::get, resource, {});
    } catch (const DocumentStoreError& error) {
        // Only "not found" becomes a snapshot with exists set to false; other failures go on to
        // the caller.
        if (!error.isStoreError() || error.code() != int(StoreErrorCode::notFound))
            throw;
        missing = true;
    }
    if (missing)
        co_return DocumentSnapshot { path, false, {} };
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        throw unreadableResponse();
    co_return DocumentSnapshot { path, true,
        RestValue::fieldsFromJson(document.object().value(u"fields")) };
}

QCoro::Task<QList<DocumentSnapshot>> DocumentStore::runQuery(Query query)
{
    const std::optional<QStringList> segments = DocumentPath::collection(query.collectionPath());
    if (!segments)
        throw invalidArgument(u"\"%1\" is not a collection path."_s.arg(query.collectionPath()));
    const QString project = requireProject();

    const QJsonObject body { { u"structuredQuery"_s,
        structuredQuery(segments->last(), query.conditions()) } };
    QString resource = documentsResource(project);
    // The collection's own name goes into the body and only its parent document into the URL. For
    // "users/u1/items" the body names "items" and the URL ends in "documents/users/u1:runQuery";
    // for "users" it ends in "documents:runQuery".
    if (segments->size() > 1)
        resource += u'/'
            + QString::fromLatin1(DocumentPath::encoded(segments->mid(0, segments->size() - 1)));
    resource += u":runQuery"_s;

    const Response response
        = co_await send(Method::post, resource, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // The reply to runQuery is an array with an entry for each result, so another top-level form
    // is an error, while an empty array is an empty result.
    if (!document.isArray())
        throw unreadableResponse();
    const QString prefix = databaseName(project) + u"/documents/"_s;
    QList<DocumentSnapshot> results;
    for (const QJsonValue& element : document.array()) {
        const QJsonValue found = element.toObject().value(u"document");
        if (!found.isObject())
            continue; // progress entries and anything else that is not a document
        const QJsonObject object = found.toObject();
        QString name = object.value(u"name").toString();
        // Cuts the full resource name down to the path from the database root that getDocument()
        // and commit() take: "projects/p/databases/(default)/documents/users/u1" becomes
        // "users/u1". A name without the prefix is kept whole.
        if (name.startsWith(prefix))
            name.remove(0, prefix.size());
        results.append(
            DocumentSnapshot { name, true, RestValue::fieldsFromJson(object.value(u"fields")) });
    }
    co_return results;
}

QCoro::Task<void> DocumentStore::commit(WriteBatch batch)
{
    const QString project = requireProject();
    const QString documents = databaseName(project) + u"/documents/"_s;
    QJsonArray writes;
    // The writes are checked and converted in batch order before the request is sent, so an
    // invalid one throws with nothing written.
    for (const WriteBatch::Write& write : batch.writes()) {
        if (!DocumentPath::document(write.path))
            throw invalidArgument(u"\"%1\" is not a document path."_s.arg(write.path));
        checkWritable(write.data);
        // The path stays unencoded because the name travels in the JSON body, not in the URL.
        const QString name = documents + write.path;
        switch (write.kind) {
        case WriteBatch::Kind::set:
            writes.append(RestWrite::set(name, write.data));
            break;
        case WriteBatch::Kind::merge:
            writes.append(RestWrite::merge(name, write.data));
            break;
        case WriteBatch::Kind::update:
            writes.append(RestWrite::update(name, write.data));
            break;
        case WriteBatch::Kind::remove:
            writes.append(RestWrite::remove(name));
            break;
        }
    }
    const QString resource = documentsResource(project) + u":commit"_s;
    const QJsonObject body { { u"writes"_s, writes } };
    const Response response
        = co_await send(Method::post, resource, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // This check comes after the server has answered, so the error it raises does not mean that
    // the writes were not applied.
    if (!QJsonDocument::fromJson(response.body).isObject())
        throw unreadableResponse();
}
