// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/RecordSync.h"

#include "base/Calendar.h"
#include "base/Clock.h"
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentPath.h"
#include "typing/Debouncer.h"
#include "typing/FinalWrites.h"
#include "typing/RecordStore.h"

#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int recentDays = 30;

std::optional<QString> recordsCollection(const QString& uid)
{
    const std::optional<QString> user = DocumentPath::child(u"users"_s, uid);
    if (!user)
        return std::nullopt;
    return *user + u"/typing_records"_s;
}

FirestoreError invalidPath(const QString& uid)
{
    return FirestoreError(FirestoreError::Kind::unknown,
        DocumentStoreError::store(
            StoreErrorCode::invalidArgument, u"\"%1\" is not a valid user id."_s.arg(uid)));
}

FirestoreService& require(const std::shared_ptr<FirestoreService>& service)
{
    if (!service)
        throw FirestoreError(FirestoreError::Kind::unknown,
            DocumentStoreError::store(
                StoreErrorCode::unavailable, u"No document database is connected."_s));
    return *service;
}

// Anything else a coroutine may throw, as the database error it stands for,
// so that a write never ends without a report.
FirestoreError asFirestoreError(const std::exception& failure)
{
    return FirestoreError(FirestoreError::Kind::unknown,
        DocumentStoreError(u"Tallyra"_s, 0, QString::fromLocal8Bit(failure.what())));
}

QList<QueryFilter> deviceFilter(const QString& deviceId)
{
    return { QueryFilter { u"deviceId"_s, u"=="_s, deviceId } };
}

} // namespace

std::optional<QString> RecordSync::documentPath(const QString& uid, const TypingRecord& record)
{
    const std::optional<QString> collection = recordsCollection(uid);
    if (!collection)
        return std::nullopt;
    // The device id is the computer's name, which may hold a "/"; that would
    // name a document further down. The "deviceId" field keeps the name.
    QString deviceId = record.deviceId();
    deviceId.replace(u'/', u"%2F"_s);
    return DocumentPath::child(*collection, deviceId + u'_' + record.dateKey());
}

TypingRecord RecordSync::mergeRecords(
    const TypingRecord& local, const std::optional<TypingRecord>& cloud)
{
    if (!cloud)
        return local;
    const auto hour = [](const QList<qint64>& counts, int index) {
        return index < counts.size() ? counts.at(index) : 0;
    };
    QList<qint64> hourly;
    hourly.reserve(TypingRecord::hoursPerDay);
    for (int index = 0; index < TypingRecord::hoursPerDay; ++index)
        hourly.append(
            std::max(hour(local.hourlyCounts(), index), hour(cloud->hourlyCounts(), index)));
    return TypingRecord(local.id(), local.deviceId(), local.date(),
        std::max(local.dailyCount(), cloud->dailyCount()), hourly, local.deviceInfo());
}

RecordSync::RecordSync(
    std::shared_ptr<FirestoreService> service, const RecordStore& records, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_records(records)
    , m_debouncer(new Debouncer(this))
{
}

RecordSync::~RecordSync() = default;

void RecordSync::setAccount(const std::optional<AuthUser>& user)
{
    m_account = user;
    if (user)
        mergeRecent(*user);
}

void RecordSync::schedule(std::function<void()> due)
{
    m_debouncer->schedule(std::move(due));
}

void RecordSync::cancelPending()
{
    m_debouncer->cancel();
}

void RecordSync::writeNow(const TypingRecord& record)
{
    if (!m_account) {
        post(this, [](RecordSync& sync) { sync.setError(MonitorError::authError()); });
        return;
    }
    ++m_writesInFlight;
    writeRecord(m_service, record, m_account->uid, this, false);
}

void RecordSync::writeFinal(const TypingRecord& record)
{
    if (m_account)
        writeRecord(m_service, record, m_account->uid, nullptr, true);
}

void RecordSync::whenWritesEnded(std::function<void()> done)
{
    if (m_writesInFlight == 0)
        done();
    else
        m_whenWritesEnded.append(std::move(done));
}

void RecordSync::writeEnded()
{
    if (--m_writesInFlight > 0)
        return;
    const QList<std::function<void()>> waiting = std::exchange(m_whenWritesEnded, {});
    for (const std::function<void()>& done : waiting)
        done();
}

void RecordSync::mergeRecent(const AuthUser& user)
{
    const QString deviceId = DeviceInfo::current().id;
    const Calendar& calendar = Calendar::current();
    const QDateTime now = Clock::current().now();
    QList<TypingRecord> local;
    QSet<QString> keys;
    for (int back = 0; back < recentDays; ++back) {
        const QDateTime day = calendar.addingDays(now, -back);
        if (!day.isValid())
            continue;
        // Around a change of the clock two days can share a UTC key.
        const QString key = RecordStore::storageKey(deviceId, TypingRecord::dateKey(day));
        if (keys.contains(key))
            continue;
        keys.insert(key);
        if (const ReadResult<TypingRecord> record = m_records.load(key); record.hasValue())
            local.append(record.value());
    }
    mergeWithCloud(m_service, local, user.uid, deviceId, this);
}

void RecordSync::setStatus(SyncStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RecordSync::setError(const MonitorError& error)
{
    m_error = error;
    Q_EMIT errorChanged();
}

void RecordSync::post(const QPointer<RecordSync>& sync, Report report)
{
    if (!sync)
        return;
    QMetaObject::invokeMethod(
        sync.data(),
        [sync, report = std::move(report)] {
            if (sync)
                report(*sync);
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> RecordSync::writeRecord(std::shared_ptr<FirestoreService> service,
    TypingRecord record, QString uid, QPointer<RecordSync> reporter, bool final)
{
    const std::optional<FinalWrites::Guard> awaited
        = final ? std::make_optional<FinalWrites::Guard>() : std::nullopt;
    post(reporter, [](RecordSync& sync) { sync.setStatus(SyncStatus::syncing); });
    std::optional<FirestoreError> failure;
    try {
        const std::optional<QString> path = documentPath(uid, record);
        if (!path)
            throw invalidPath(uid);
        co_await require(service).setDocument(record.documentData(), *path, true);
    } catch (const FirestoreError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    if (failure) {
        post(reporter, [error = *failure](RecordSync& sync) {
            sync.setStatus(SyncStatus::failed);
            sync.setError(MonitorError::syncFailed(error));
            sync.writeEnded();
        });
    } else {
        post(reporter, [](RecordSync& sync) {
            sync.setStatus(SyncStatus::completed);
            sync.writeEnded();
        });
    }
}

QCoro::Task<void> RecordSync::mergeWithCloud(std::shared_ptr<FirestoreService> service,
    QList<TypingRecord> local, QString uid, QString deviceId, QPointer<RecordSync> reporter)
{
    std::optional<FirestoreError> failure;
    try {
        const QMap<QString, TypingRecord> cloud
            = co_await fetchCloudRecords(require(service), uid, deviceId);
        co_await uploadMergedRecords(require(service), local, cloud, uid);
    } catch (const FirestoreError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    if (failure)
        post(reporter, [error = *failure](RecordSync& sync) {
            sync.setError(MonitorError::syncFailed(error));
        });
}

QCoro::Task<QMap<QString, TypingRecord>> RecordSync::fetchCloudRecords(
    FirestoreService& service, QString uid, QString deviceId)
{
    const std::optional<QString> collection = recordsCollection(uid);
    if (!collection)
        throw invalidPath(uid);
    const QList<FieldMap> documents
        = co_await service.queryDocuments(*collection, deviceFilter(deviceId));
    QMap<QString, TypingRecord> records;
    for (const FieldMap& fields : documents) {
        // Of two documents with one key, the first one listed is kept.
        if (std::optional<TypingRecord> record = TypingRecord::fromDocument(fields);
            record && !records.contains(record->dateKey()))
            records.insert(record->dateKey(), *record);
    }
    co_return records;
}

QCoro::Task<void> RecordSync::uploadMergedRecords(FirestoreService& service,
    QList<TypingRecord> local, QMap<QString, TypingRecord> cloud, QString uid)
{
    QList<BatchOperation> operations;
    for (const TypingRecord& record : std::as_const(local)) {
        const auto stored = cloud.constFind(record.dateKey());
        const TypingRecord merged
            = mergeRecords(record, stored == cloud.cend() ? std::nullopt : std::optional(*stored));
        const std::optional<QString> path = documentPath(uid, merged);
        if (!path)
            throw invalidPath(uid);
        operations.append(BatchOperation { u"set"_s, *path, merged.documentData() });
    }
    if (operations.isEmpty())
        co_return;
    Q_ASSERT(operations.size() <= recentDays);
    co_await service.commitBatch(operations);
}
