// Record sync of the keyboard monitor: the debounced write of the current
// record and the merge of recent records with their cloud copies at sign-in.
// The writes run as coroutines on the main event loop; they take copies of
// what they need when they start and report back through queued calls.
#include "cloud/FirestoreService.h"
#include "platform/firestore/DocumentPath.h"
#include "platform/identity/IdentityClient.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "typing/Debouncer.h"
#include "typing/KeyboardMonitor.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Puts typing records into a signed-in user's collection by two routes. syncNow sends the record
// being counted as a single set, while accountStateChanged gathers thirty days of stored records,
// fetches the device's cloud documents, takes the larger count of each pair and uploads the
// results in one batch. Both routes name their documents through documentPath, so a day keeps one
// document whichever route wrote it. An exception on either route becomes a FirestoreError and
// reaches the monitor as its error; of the two, the single write alone also moves the sync status.
constexpr int recentDays = 30;

// Empty when DocumentPath::child turns the uid down, so callers test the result before they build
// a path on it.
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

// Throws instead of handing back null, so that a missing service ends in the same handlers as a
// failed write. Call it inside the try block.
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

std::optional<QString> KeyboardMonitor::documentPath(const QString& uid, const TypingRecord& record)
{
    const std::optional<QString> collection = recordsCollection(uid);
    if (!collection)
        return std::nullopt;
    // The device id is the computer's name, which may hold a "/"; that would
    // name a document further down. The "deviceId" field keeps the name.
    QString deviceId = record.deviceId();
    deviceId.replace(u'/', u"%2F"_s);
    // A device id of "lab/2" on 2024-03-05 gives the document name "lab%2F2_2024-03-05".
    return DocumentPath::child(*collection, deviceId + u'_' + record.dateKey());
}

// Takes the larger count, not the sum, as both copies may hold the same key-downs: 5 here and 8 in
// the cloud give 8, and merging again still gives 8. Identity, date and device info come from the
// local record, and the daily count is compared on its own, not added up from the hours.
TypingRecord KeyboardMonitor::mergeRecords(
    const TypingRecord& local, const std::optional<TypingRecord>& cloud)
{
    if (!cloud)
        return local;
    // A list shorter than a day reads as zero in its missing hours, which keeps at() within its
    // range.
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

void KeyboardMonitor::registerAccountStateListener()
{
    IdentityClient::defaultInstance().addAccountStateListener(
        this, [monitor = QPointer(this)](const std::optional<AuthUser>& user) {
            if (monitor)
                monitor->accountStateChanged(user);
        });
}

// On sign-out the user is only cleared: syncNow then reports an authError and finalSync does
// nothing.
void KeyboardMonitor::accountStateChanged(const std::optional<AuthUser>& user)
{
    m_currentUser = user;
    if (user)
        syncRecentRecords(*user);
}

void KeyboardMonitor::scheduleSync()
{
    // The record is not captured here. syncNow reads it when the debouncer fires, so key-downs
    // counted during the wait go up too.
    m_syncDebouncer->schedule([monitor = QPointer(this)] {
        if (monitor)
            monitor->syncNow();
    });
}

void KeyboardMonitor::cancelPendingSync()
{
    m_syncDebouncer->cancel();
}

void KeyboardMonitor::syncNow()
{
    if (!m_currentUser) {
        // Queued like the reports of the coroutines, so errorChanged never fires inside the
        // caller's own call.
        post(this, [](KeyboardMonitor& monitor) { monitor.setError(MonitorError::authError()); });
        return;
    }
    // The returned task is dropped on purpose: a QCoro task starts with the call and runs on
    // without its handle.
    writeRecord(m_firestoreService, m_currentRecord, m_currentUser->uid, this);
}

// The null reporter turns each post into a no-op, so this write does not depend on the monitor
// staying alive.
void KeyboardMonitor::finalSync()
{
    if (m_currentUser)
        writeRecord(m_firestoreService, m_currentRecord, m_currentUser->uid, nullptr);
}

void KeyboardMonitor::syncRecentRecords(const AuthUser& user)
{
    const QString deviceId = DeviceInfo::current().id;
    const Calendar& calendar = Calendar::current();
    const QDateTime now = Clock::current().now();
    QList<TypingRecord> local;
    QSet<QString> keys;
    // back runs from 0, today, to 29, so at most 30 records are gathered, the bound
    // uploadMergedRecords asserts.
    for (int back = 0; back < recentDays; ++back) {
        const QDateTime day = calendar.addingDays(now, -back);
        if (!day.isValid())
            continue;
        // Around a change of the clock two days can share a UTC key.
        const QString key = storageKey(deviceId, TypingRecord::dateKey(day));
        if (keys.contains(key))
            continue;
        keys.insert(key);
        // A day without a readable record is left out, and the merge then leaves its cloud
        // document alone.
        if (std::optional<TypingRecord> record = loadRecord(key))
            local.append(*record);
    }
    mergeWithCloud(m_firestoreService, local, user.uid, deviceId, this);
}

void KeyboardMonitor::setSyncStatus(SyncStatus status)
{
    if (m_syncStatus == status)
        return;
    m_syncStatus = status;
    Q_EMIT syncStatusChanged();
}

void KeyboardMonitor::setError(const MonitorError& error)
{
    // Emitted for each report, even when the same failure comes twice, unlike the sync status,
    // which signals changes only.
    m_error = error;
    Q_EMIT errorChanged();
}

void KeyboardMonitor::post(const QPointer<KeyboardMonitor>& monitor, Report report)
{
    // invokeMethod needs a live object, hence this test; the one inside the lambda covers the time
    // between queueing and running. Calls queued to one object run in order, so syncing is seen
    // before completed or failed.
    if (!monitor)
        return;
    QMetaObject::invokeMethod(
        monitor.data(),
        [monitor, report = std::move(report)] {
            if (monitor)
                report(*monitor);
        },
        Qt::QueuedConnection);
}

// The parameters are taken by value because the coroutine outlives the call that started it; a
// reference to the current record would change or dangle during the co_await.
QCoro::Task<void> KeyboardMonitor::writeRecord(std::shared_ptr<FirestoreService> service,
    TypingRecord record, QString uid, QPointer<KeyboardMonitor> reporter)
{
    post(reporter, [](KeyboardMonitor& monitor) { monitor.setSyncStatus(SyncStatus::syncing); });
    std::optional<FirestoreError> failure;
    try {
        const std::optional<QString> path = documentPath(uid, record);
        if (!path)
            throw invalidPath(uid);
        co_await require(service).setDocument(record.documentData(), *path, true);
    } catch (const FirestoreError& error) {
        // This handler stands first so that a database error keeps its own kind and is not
        // rewrapped as unknown.
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    if (failure) {
        post(reporter, [error = *failure](KeyboardMonitor& monitor) {
            monitor.setSyncStatus(SyncStatus::failed);
            monitor.setError(MonitorError::syncFailed(error));
        });
    } else {
        post(reporter,
            [](KeyboardMonitor& monitor) { monitor.setSyncStatus(SyncStatus::completed); });
    }
}

QCoro::Task<void> KeyboardMonitor::mergeWithCloud(std::shared_ptr<FirestoreService> service,
    QList<TypingRecord> local, QString uid, QString deviceId, QPointer<KeyboardMonitor> reporter)
{
    std::optional<FirestoreError> failure;
    try {
        // The shared pointer in this coroutine's frame keeps the service alive for both steps,
        // which receive it as a plain reference.
        const QMap<QString, TypingRecord> cloud
            = co_await fetchCloudRecords(require(service), uid, deviceId);
        co_await uploadMergedRecords(require(service), local, cloud, uid);
    } catch (const FirestoreError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    if (failure)
        post(reporter, [error = *failure](KeyboardMonitor& monitor) {
            monitor.setError(MonitorError::syncFailed(error));
        });
}

QCoro::Task<QMap<QString, TypingRecord>> KeyboardMonitor::fetchCloudRecords(
    FirestoreService& service, QString uid, QString deviceId)
{
    const std::optional<QString> collection = recordsCollection(uid);
    if (!collection)
        throw invalidPath(uid);
    // The key is the date alone, which is enough because the filter has already narrowed the
    // documents to one device.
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

QCoro::Task<void> KeyboardMonitor::uploadMergedRecords(FirestoreService& service,
    QList<TypingRecord> local, QMap<QString, TypingRecord> cloud, QString uid)
{
    QList<BatchOperation> operations;
    for (const TypingRecord& record : std::as_const(local)) {
        // The loop follows the local records, so a day found only in the cloud is not rewritten,
        // and a day missing there goes up as it is.
        const auto stored = cloud.constFind(record.dateKey());
        const TypingRecord merged
            = mergeRecords(record, stored == cloud.cend() ? std::nullopt : std::optional(*stored));
        const std::optional<QString> path = documentPath(uid, merged);
        if (!path)
            throw invalidPath(uid);
        // Operations are only collected here; a bad path throws before anything has been sent.
        operations.append(BatchOperation { u"set"_s, *path, merged.documentData() });
    }
    if (operations.isEmpty())
        co_return;
    Q_ASSERT(operations.size() <= recentDays);
    co_await service.commitBatch(operations);
}
