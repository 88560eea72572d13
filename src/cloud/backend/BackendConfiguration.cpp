// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/backend/BackendConfiguration.h"

#include "base/Console.h"
#include "base/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Finds, reads and checks the backend settings and holds them for the whole process behind a
// mutex. The configure() without arguments walks searchPaths(), passes the first existing file
// through read() and parse(), and stores the outcome; current() hands out a copy of it. Parsing
// succeeds or fails as a whole, so a caller gets either a complete set of options or a reason,
// never a partly filled one.
const auto fileName = u"tallyra/backend.json"_s;
constexpr qint64 maximumFileSize = 64 * 1024;

// The id goes into request paths and resource names unescaped in places.
bool isProjectId(const QString& id)
{
    // Both names would pass the character test below, but as a path segment they mean a directory
    // step. An empty id would pass too; parse() has refused it before it calls this.
    if (id == u"."_s || id == u".."_s)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_' || c == u'.' || c == u':';
    });
}

QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

std::optional<BackendOptions>& currentOptions()
{
    static std::optional<BackendOptions> options;
    return options;
}

} // namespace

bool BackendConfiguration::configure()
{
    // Stays empty when no place has a file, and is stored all the same: a call that finds nothing
    // usable also clears an earlier configuration.
    std::optional<BackendOptions> options;
    for (const QString& path : searchPaths()) {
        if (!QFileInfo::exists(path))
            continue;
        const ReadResult<BackendOptions> file = read(path);
        options = file.toOptional();
        if (file.isFailed()) {
            // The file the user placed wins; a broken one is not passed over.
            Console::tell(u"the backend configuration %1 is not usable: %2"_s.arg(
                QDir::toNativeSeparators(path), file.error()));
        }
        break;
    }
    // Taken only after the file has been read and parsed, so current() on another thread does not
    // wait for the disk.
    const QMutexLocker locker(&lock());
    currentOptions() = options;
    return options.has_value();
}

void BackendConfiguration::configure(const BackendOptions& options)
{
    const QMutexLocker locker(&lock());
    currentOptions() = options;
}

std::optional<BackendOptions> BackendConfiguration::current()
{
    const QMutexLocker locker(&lock());
    return currentOptions();
}

QStringList BackendConfiguration::searchPaths()
{
    // The order is the precedence, since configure() stops at the first file that exists: the
    // user's own file comes before the installed ones.
    QStringList paths { QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u'/' + fileName };
    for (const QString& dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths.append(dir + u'/' + fileName);
    // applicationDirPath() needs an application object; before one exists this place is left out
    // of the list.
    if (QCoreApplication::instance())
        paths.append(QCoreApplication::applicationDirPath() + u"/../share/"_s + fileName);
    // Keeps the first occurrence of a repeated path, so the precedence stands.
    paths.removeDuplicates();
    return paths;
}

ReadResult<BackendOptions> BackendConfiguration::read(const QString& path)
{
    // The size limit of 64 KiB applies before any parsing.
    const ReadResult<QByteArray> contents = RegularFile::read(path, maximumFileSize);
    if (!contents.hasValue())
        return ReadResult<BackendOptions>::failed(contents.error());
    return parse(contents.value());
}

ReadResult<BackendOptions> BackendConfiguration::parse(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return ReadResult<BackendOptions>::failed(
            u"not valid JSON (%1 at offset %2)"_s.arg(parseError.errorString())
                .arg(parseError.offset));
    }
    if (!document.isObject()) {
        return ReadResult<BackendOptions>::failed(u"the top level is not a JSON object"_s);
    }
    const QJsonObject object = document.object();
    BackendOptions options;
    // Each key is paired with the member it fills, so one loop applies the same rule to all four.
    // They are required: the first missing one ends the parse.
    const std::pair<QString, QString*> keys[] = {
        { u"projectId"_s, &options.projectId },
        { u"apiKey"_s, &options.apiKey },
        { u"oauthClientId"_s, &options.oauthClientId },
        { u"oauthClientSecret"_s, &options.oauthClientSecret },
    };
    for (const auto& [key, target] : keys) {
        const QJsonValue value = object.value(key);
        // Blank text counts as empty, and surrounding spaces are dropped: " abc " is stored as
        // "abc", while "  " is refused.
        if (!value.isString() || value.toString().trimmed().isEmpty()) {
            return ReadResult<BackendOptions>::failed(
                u"\"%1\" must be a non-empty string"_s.arg(key));
        }
        *target = value.toString().trimmed();
    }
    const std::pair<QString, QUrl*> endpoints[] = {
        { u"oauthAuthorizationEndpoint"_s, &options.oauthAuthorizationEndpoint },
        { u"oauthTokenEndpoint"_s, &options.oauthTokenEndpoint },
        { u"oauthRevocationEndpoint"_s, &options.oauthRevocationEndpoint },
    };
    for (const auto& [key, target] : endpoints) {
        const QJsonValue value = object.value(key);
        // An absent key keeps the default that BackendOptions gives the member. A key that is
        // present with null is not undefined and is refused below.
        if (value.isUndefined())
            continue;
        const QUrl url(value.toString(), QUrl::StrictMode);
        // Plain http only to this machine (a test server): the code and the
        // secret travel in it.
        const bool loopback
            = url.host() == u"127.0.0.1" || url.host() == u"localhost" || url.host() == u"::1";
        // A value that is not a string is refused here too. With host localhost both http and
        // https pass; with a host elsewhere only https does.
        if (!value.isString() || !url.isValid() || url.host().isEmpty()
            || !(url.scheme() == u"https" || (url.scheme() == u"http" && loopback))) {
            return ReadResult<BackendOptions>::failed(
                u"\"%1\" must be an https URL (or http to this machine)"_s.arg(key));
        }
        *target = url;
    }
    if (!isProjectId(options.projectId)) {
        // Not repeated: the line goes to standard error.
        return ReadResult<BackendOptions>::failed(
            u"\"projectId\" must be one path segment of letters, digits, '-', '_', '.' "
            u"and ':'"_s);
    }
    return ReadResult<BackendOptions>::found(options);
}
