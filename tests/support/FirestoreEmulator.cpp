// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FirestoreEmulator.h"

#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentPath.h"
#include "cloud/firestore/DocumentStore.h"
#include "cloud/firestore/RestValue.h"
#include "cloud/firestore/RestWrite.h"
#include "support/BlockingHttp.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Talks to the emulator over blocking HTTP, so that tests can prepare and inspect documents
// without going through the DocumentStore they exercise. Paths are turned into REST URLs under
// documentsUrl(), sent with the owner credential except for reset(), and checked by require(),
// which aborts the program on a failed answer. storeAt() and useAsDefault() instead set up stores
// for the code under test.
const BlockingHttp::Headers ownerHeaders { { "Authorization", "Bearer owner" } };

QUrl url(const QString& text)
{
    // The text is already percent-encoded, so it is parsed as such; an escape in a document id
    // must reach the server unchanged.
    return QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
}

void require(const BlockingHttp::Response& response, const char* what)
{
    if (response.status < 200 || response.status >= 300)
        qFatal("Firestore emulator: %s failed with %d %s %s", what, response.status,
            response.body.constData(), qPrintable(response.error));
}

} // namespace

QCoro::Task<std::optional<QString>> FixedTokenProvider::idToken()
{
    // QCoro 0.8 moves from an lvalue handed to co_return; hand it a copy.
    std::optional<QString> token = m_token;
    co_return token;
}

FirestoreEmulator::FirestoreEmulator(QString projectId)
    : m_projectId(std::move(projectId))
{
    // The result is dropped; the call is made so that a missing fixture shows up here and not at
    // the first request.
    host();
}

QString FirestoreEmulator::host()
{
    return TestEnvironment::required("FIRESTORE_EMULATOR_HOST");
}

std::unique_ptr<DocumentStore> FirestoreEmulator::storeAt(
    const QString& hostAndPort, const QString& projectId)
{
    // The variable is switched only while the store is constructed, then put back. It belongs to
    // the whole process, so other threads must not read or change the environment meanwhile. A
    // variable that was set but empty ends up unset, since qgetenv() gives the same answer for
    // both.
    const QByteArray saved = qgetenv("FIRESTORE_EMULATOR_HOST");
    qputenv("FIRESTORE_EMULATOR_HOST", hostAndPort.toUtf8());
    auto store = std::make_unique<DocumentStore>(projectId);
    if (saved.isEmpty())
        qunsetenv("FIRESTORE_EMULATOR_HOST");
    else
        qputenv("FIRESTORE_EMULATOR_HOST", saved);
    return store;
}

std::shared_ptr<AccessTokenProvider> FirestoreEmulator::ownerToken()
{
    return std::make_shared<FixedTokenProvider>(u"owner"_s);
}

QString FirestoreEmulator::documentsUrl() const
{
    return u"http://"_s + host() + u"/v1/projects/"_s + m_projectId
        + u"/databases/(default)/documents"_s;
}

void FirestoreEmulator::reset() const
{
    // The emulator's own endpoint, under /emulator/v1 and not the /v1 of documentsUrl(), clears
    // the whole database in one request.
    const QString resetUrl = u"http://"_s + host() + u"/emulator/v1/projects/"_s + m_projectId
        + u"/databases/(default)/documents"_s;
    require(BlockingHttp::send("DELETE", url(resetUrl)), "reset");
}

std::optional<QJsonObject> FirestoreEmulator::rawFields(const QString& path) const
{
    const std::optional<QStringList> segments = DocumentPath::document(path);
    if (!segments)
        qFatal("FirestoreEmulator: %s is not a document path", qPrintable(path));
    const BlockingHttp::Response response = BlockingHttp::send("GET",
        url(documentsUrl() + u'/' + QString::fromLatin1(DocumentPath::encoded(*segments))), {},
        ownerHeaders);
    // Checked before require(), which would abort on it: a document that does not exist is an
    // ordinary answer. One that exists without fields gives an empty object instead.
    if (response.status == 404)
        return std::nullopt;
    require(response, "read");
    return QJsonDocument::fromJson(response.body).object().value(u"fields").toObject();
}

std::optional<FieldMap> FirestoreEmulator::fields(const QString& path) const
{
    const std::optional<QJsonObject> raw = rawFields(path);
    return raw ? std::optional(RestValue::fieldsFromJson(*raw)) : std::nullopt;
}

QStringList FirestoreEmulator::documentPaths(const QString& collectionPath) const
{
    const QStringList segments = *DocumentPath::collection(collectionPath);
    QString parent = documentsUrl();
    // The query runs on the parent document and names only the last segment: for "users/u1/days"
    // the parent is "users/u1" and the collectionId "days". A top-level collection is queried on
    // the documents root.
    if (segments.size() > 1)
        parent += u'/'
            + QString::fromLatin1(DocumentPath::encoded(segments.mid(0, segments.size() - 1)));
    const QJsonObject query { { u"structuredQuery"_s,
        QJsonObject { { u"from"_s,
            QJsonArray { QJsonObject { { u"collectionId"_s, segments.last() } } } } } } };
    const BlockingHttp::Response response = BlockingHttp::send(
        "POST", url(parent + u":runQuery"_s), QJsonDocument(query).toJson(), ownerHeaders);
    require(response, "query");
    const QString prefix = u"projects/"_s + m_projectId + u"/databases/(default)/documents/"_s;
    QStringList paths;
    for (const QJsonValue& element : QJsonDocument::fromJson(response.body).array()) {
        const QString name = element[u"document"][u"name"].toString();
        // An element may carry no document, as when nothing matches, and is skipped. From the
        // others the resource prefix is cut, which leaves a path such as "users/u1" that
        // rawFields() accepts.
        if (!name.isEmpty())
            paths.append(name.mid(prefix.size()));
    }
    return paths;
}

void FirestoreEmulator::put(const QString& path, const FieldMap& fields) const
{
    // The name travels in the JSON body and not in a URL, so the path is not percent-encoded here.
    const QString name = u"projects/"_s + m_projectId + u"/databases/(default)/documents/"_s + path;
    const QJsonObject body { { u"writes"_s, QJsonArray { RestWrite::set(name, fields) } } };
    require(BlockingHttp::send("POST", url(documentsUrl() + u":commit"_s),
                QJsonDocument(body).toJson(), ownerHeaders),
        "write");
}

void FirestoreEmulator::useAsDefault(std::shared_ptr<AccessTokenProvider> tokens) const
{
    // The configuration comes first, because the default store fetched next is to belong to this
    // project.
    BackendConfiguration::configure(BackendOptions {
        m_projectId, u"test-api-key"_s, u"test-client-id"_s, u"test-client-secret"_s });
    DocumentStore::current().setAccessTokenProvider(std::move(tokens));
}
