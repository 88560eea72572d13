// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/identity/SessionKeychain.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <qt6keychain/keychain.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stores, reads and deletes one session as a compact JSON object in the system keychain, under a
// single fixed key within the given service name. Each operation creates a QtKeychain job, runs it
// through finish() and then reads its error and data. Keychain failures come back as text instead
// of being thrown, and a missing entry is not a failure.
const auto entryKey = u"firebase-session"_s;

// The job is still emitting finished() when the coroutine may resume, so it must not be deleted on
// the spot.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobType> using JobPointer = std::unique_ptr<JobType, DeleteLater>;

// Runs the job to its end; the caller owns it.
QCoro::Task<void> finish(QKeychain::Job* job)
{
    // By default a job deletes itself once finished; the caller would then read its result from a
    // dead object and delete it twice.
    job->setAutoDelete(false);
    // Never the plain-text store QtKeychain offers when no keychain runs.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

QJsonValue optionalValue(const std::optional<QString>& value)
{
    // None is written as JSON null, which optionalString() reads back as none because it is not a
    // string. An empty string stays an empty string.
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<QString> optionalString(const QJsonObject& object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

SessionKeychain::SessionKeychain(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SessionKeychain::Loaded> SessionKeychain::load() const
{
    const JobPointer<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(entryKey);
    co_await finish(job.get());
    // Tested before the general error check, because having no kept session is the normal state
    // when nobody has signed in.
    if (job->error() == QKeychain::EntryNotFound)
        co_return Loaded {};
    if (job->error() != QKeychain::NoError)
        co_return Loaded { std::nullopt, job->errorString() };

    // Data that is not a JSON object parses to an empty one, so uid is empty and the result is
    // "nothing kept", not an error. A missing grantToken simply reads as empty.
    const QJsonObject json = QJsonDocument::fromJson(job->binaryData()).object();
    Stored stored { { json.value(u"uid").toString(), optionalString(json, u"displayName"),
                        optionalString(json, u"email") },
        json.value(u"refreshToken").toString(), json.value(u"grantToken").toString() };
    if (stored.user.uid.isEmpty() || stored.refreshToken.isEmpty())
        co_return Loaded {}; // not an entry of ours
    co_return Loaded { std::move(stored), std::nullopt };
}

QCoro::Task<std::optional<QString>> SessionKeychain::save(Stored session) const
{
    QJsonObject json { { u"uid"_s, session.user.uid },
        { u"displayName"_s, optionalValue(session.user.displayName) },
        { u"email"_s, optionalValue(session.user.email) },
        { u"refreshToken"_s, session.refreshToken } };
    // Left out when empty; load() then gives an empty string again.
    if (!session.grantToken.isEmpty())
        json.insert(u"grantToken"_s, session.grantToken);
    const JobPointer<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    // The same key every time, so a new session replaces the previous one.
    job->setKey(entryKey);
    job->setBinaryData(QJsonDocument(json).toJson(QJsonDocument::Compact));
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError)
        co_return job->errorString();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SessionKeychain::remove() const
{
    const JobPointer<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(entryKey);
    co_await finish(job.get());
    // Removing an entry that does not exist counts as success, so remove() can be called whether
    // or not a session was kept.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return job->errorString();
    co_return std::nullopt;
}
