// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/RecordSync.h"

#include "base/Calendar.h"
#include "base/Clock.h"
#include "cloud/FirestoreService.h"
#include "cloud/firestore/DocumentPath.h"
#include "platform/network/NetworkReachability.h"
#include "platform/notifications/NotificationCenter.h"
#include "typing/Debouncer.h"
#include "typing/FinalWrites.h"
#include "typing/PendingRecords.h"
#include "typing/RecordStore.h"
#include "typing/RetrySchedule.h"

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Sends owed records to the signed-in account's collection, one regular commit or merge at a time.
// Write requests, account changes, due retries and wake-ups lead to startNext, which runs a merge
// of recent days if one is owed and otherwise a batch of pending keys. The coroutine ends by
// queueing commitEnded, which strikes what was written and then either waits for a retry, starts
// the next round or settles. Requests that arrive during a flight set m_again instead of starting
// a second one. writeFinal stands outside this cycle and reports nothing back.
constexpr int recentDays = 30;

// Empty for a uid that DocumentPath::child turns down; documentPath passes that on, while
// fetchCloudRecords throws.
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
    // For the device "den/pc" on 2024-03-05 the last segment is "den%2Fpc_2024-03-05". Changing
    // this form would leave the existing documents behind and start new ones beside them.
    return DocumentPath::child(*collection, deviceId + u'_' + record.dateKey());
}

// The maximum lets the merge be repeated at each sign-in or retry: 12 here and 9 in the cloud give
// 12, and 12 with 12 stays 12, where a sum would grow each time. The result keeps the local id,
// date and device info, so it also keeps the local record's document path.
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

// A RecordStore cannot be copied, so m_records refers to the caller's store, which must outlive
// this object. The pending list is shared so that a final write can hold on to it after this
// object is gone.
RecordSync::RecordSync(
    std::shared_ptr<FirestoreService> service, const RecordStore& records, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_records(records)
    , m_debouncer(new Debouncer(this))
    , m_pending(std::make_shared<PendingRecords>())
    , m_retry(new RetrySchedule(this))
{
    connect(&m_records, &RecordStore::recordChanged, this, &RecordSync::recordChanged);
    connect(m_retry, &RetrySchedule::due, this, &RecordSync::startNext);
    observeSystem();
}

RecordSync::~RecordSync() = default;

void RecordSync::followNetwork()
{
    // Only a write that waits needs to hear of the network coming back; until
    // then the system's network monitor (its library, its thread) stays unloaded.
    if (m_followsNetwork)
        return;
    // Without this flag each failed commit would add a connection, and one return of the network
    // would call retryNow several times.
    m_followsNetwork = true;
    connect(&NetworkReachability::current(), &NetworkReachability::onlineChanged, this,
        [this](bool online) {
            if (online)
                retryNow();
        });
}

void RecordSync::observeSystem()
{
    // Wake and unlock: the network may be back, and what waited goes up now.
    // Both connections go with this object.
    connect(&NotificationCenter::workspace(), &NotificationCenter::workspaceDidWake, this,
        &RecordSync::retryNow);
    connect(&NotificationCenter::distributed(), &NotificationCenter::screenIsUnlocked, this,
        &RecordSync::retryNow);
}

void RecordSync::setAccount(const std::optional<AuthUser>& user)
{
    // Compared before m_account is overwritten. Signing in again with the same uid keeps the time
    // of the last sync but still asks for a merge.
    const bool sameAccount = user && m_account && user->uid == m_account->uid;
    m_account = user;
    m_retry->reset();
    if (!user) {
        // The pending keys are not touched on sign-out; they stay filed under the uid and go up
        // when that account comes back.
        m_mergeOwed = false;
        m_state = SyncState {};
        setState(SyncState::Phase::signedOut);
        return;
    }
    if (!sameAccount)
        m_state.lastSynced = {};
    m_mergeOwed = true;
    if (m_inFlight)
        m_again = true;
    else
        startNext();
}

void RecordSync::schedule(std::function<void()> due)
{
    m_debouncer->schedule([sync = QPointer(this), due = std::move(due)] {
        RecordSync* const live = sync.data();
        if (!live)
            return;
        // Tells writeNow that the request comes from typing and not from a direct call. The
        // rollback restores the flag however due ends.
        const QScopedValueRollback debounced(live->m_inDebounce, true);
        due();
    });
}

void RecordSync::cancelPending()
{
    m_debouncer->cancel();
}

void RecordSync::recordChanged()
{
    // The key is noted as soon as the record changes, not when the debounce ends, so it is still
    // owed if the process stops in between. With nobody signed in nothing is noted; the merge at
    // sign-in picks up the recent days.
    if (m_account)
        m_pending->add(m_account->uid, m_records.key());
}

// The record being counted goes by the store's own key, which is also where currentContent looks
// for it. Any other record is taken to lie under the key built from its device and date.
QString RecordSync::keyOf(const TypingRecord& record) const
{
    return record.id() == m_records.record().id() ? m_records.key()
                                                  : RecordStore::storageKey(record);
}

void RecordSync::writeNow(const TypingRecord& record)
{
    if (!m_account) {
        post(this, [](RecordSync& sync) { sync.setError(MonitorError::authError()); });
        return;
    }
    // Added before the early returns below, so a request that is put off remains owed.
    m_pending->add(m_account->uid, keyOf(record));
    // Typing on against a failing service costs no more than the retries.
    if (m_inDebounce && m_retry->isWaiting())
        return;
    m_writeAsked = true;
    if (m_inFlight) {
        // Written again after the one on its way, even if that one carries it.
        m_forced.insert(keyOf(record));
        // clearWritten may strike the key when the commit under way lands. startNext then adds it
        // back from m_forced.
        m_again = true;
        return;
    }
    startNext();
}

void RecordSync::retryNow()
{
    // Drops the wait built up by earlier failures, so the attempt comes now and not at the next
    // due time.
    m_retry->reset();
    if (m_inFlight)
        m_again = true;
    else
        startNext();
}

// Starts a write that can finish without this object: it has no reporter and shares the pending
// list, from which it strikes its own keys. It takes all that is pending, up to the batch limit,
// not just this record, and does not wait for a commit under way.
void RecordSync::writeFinal(const TypingRecord& record)
{
    if (!m_account)
        return;
    m_pending->add(m_account->uid, keyOf(record));
    QList<Written> batch = pendingBatch(m_account->uid);
    if (!batch.isEmpty())
        writeRecords(m_service, std::move(batch), m_account->uid, nullptr, m_pending);
}

// Runs done at once when nothing is in flight or queued. Waiting for a retry counts as ended,
// since commitEnded settles after a failure too.
void RecordSync::whenWritesEnded(std::function<void()> done)
{
    if (!m_inFlight && !m_again)
        done();
    else
        m_whenWritesEnded.append(std::move(done));
}

void RecordSync::settle()
{
    // The list is swapped out before the calls, so a callback that registers another one adds to
    // the emptied member and not to the list being walked.
    const QList<std::function<void()>> waiting = std::exchange(m_whenWritesEnded, {});
    for (const std::function<void()>& done : waiting)
        done();
}

// Gives one of three answers: nothing when the store could not be read, so the key stays owed; a
// record with a null id when the entry is gone, so the key can be dropped; or the content to
// write. The current key is answered from memory, which can be ahead of the stored entry.
std::optional<TypingRecord> RecordSync::currentContent(const QString& key) const
{
    if (key == m_records.key())
        return m_records.record();
    const ReadResult<TypingRecord> stored = m_records.load(key);
    if (stored.isFailed())
        return std::nullopt;
    if (stored.isAbsent())
        return TypingRecord(); // nothing left to write
    return stored.value();
}

QList<RecordSync::Written> RecordSync::pendingBatch(const QString& uid)
{
    QList<Written> batch;
    QStringList gone;
    const QStringList keys = m_pending->keys(uid);
    for (const QString& key : keys) {
        // Keys beyond the limit stay pending. As they are in m_owedAtStart too, commitEnded starts
        // another round for them.
        if (batch.size() == maximumCommitSize)
            break;
        const std::optional<TypingRecord> record = currentContent(key);
        if (!record)
            continue; // the store cannot be read now: kept for the next try
        if (record->id().isNull())
            gone.append(key);
        else
            batch.append(Written { key, *record });
    }
    m_pending->remove(uid, gone);
    return batch;
}

void RecordSync::startNext()
{
    // Cleared first, because this round covers every request made so far.
    m_again = false;
    if (!m_account || m_inFlight) {
        if (!m_inFlight)
            settle();
        return;
    }
    // This round takes the place of a retry still waiting.
    m_retry->cancel();
    const QString uid = m_account->uid;
    for (const QString& key : std::exchange(m_forced, {}))
        m_pending->add(uid, key);
    // Taken after the forced keys are added, so they are part of what commitEnded checks for
    // leftovers.
    m_owedAtStart = m_pending->keys(uid);
    const bool asked = std::exchange(m_writeAsked, false);
    if (m_mergeOwed) {
        // The merge carries every recent record, the asked one too, and
        // reports as the write would.
        m_mergeOwed = false;
        // Set before setState emits: a slot that asks for a write must find the flight marked, or
        // it would start a second one.
        m_inFlight = true;
        // A merge moves the sync status only when a write was asked for; otherwise it runs without
        // touching it.
        m_mergeReports = asked;
        if (asked)
            post(this, [](RecordSync& sync) { sync.setStatus(SyncStatus::syncing); });
        setState(SyncState::Phase::syncing);
        mergeRecent(*m_account);
        return;
    }
    QList<Written> batch = pendingBatch(uid);
    if (batch.isEmpty()) {
        // With nothing to send, the phase returns to synced only if this account has completed a
        // sync before.
        if (m_state.phase != SyncState::Phase::synced && m_state.lastSynced.isValid())
            setState(SyncState::Phase::synced);
        settle();
        return;
    }
    m_inFlight = true;
    setState(SyncState::Phase::syncing);
    // No pending list is passed, since commitEnded strikes the keys of a regular write.
    writeRecords(m_service, std::move(batch), uid, this, nullptr);
}

void RecordSync::mergeRecent(const AuthUser& user)
{
    const QString deviceId = DeviceInfo::current().id;
    const Calendar& calendar = Calendar::current();
    const QDateTime now = Clock::current().now();
    QList<Written> local;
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
        // Each record stays paired with its store key, by which clearWritten finds it again.
        // Records that are absent or unreadable are not part of the merge, so their keys stay
        // owed.
        if (const ReadResult<TypingRecord> record = m_records.load(key); record.hasValue())
            local.append(Written { key, record.value() });
    }
    mergeWithCloud(m_service, local, user.uid, deviceId, this);
}

namespace {

// Ids and device info are left out on purpose: a record is owed again only when its day or its
// counts differ.
bool sameCounts(const TypingRecord& a, const TypingRecord& b)
{
    return a.dateKey() == b.dateKey() && a.dailyCount() == b.dailyCount()
        && a.hourlyCounts() == b.hourlyCounts();
}

SyncState::Failure failureOf(const FirestoreError& error)
{
    switch (error.kind()) {
    case FirestoreError::Kind::networkError:
        return SyncState::Failure::noConnection;
    case FirestoreError::Kind::permissionDenied:
        return SyncState::Failure::signInAgain;
    default:
        break;
    }
    // A rejected sign-in can also arrive as a store error beneath another kind, so the code
    // underneath is checked before the failure counts as refused.
    const std::optional<DocumentStoreError>& underlying = error.underlying();
    if (underlying && underlying->isStoreError()
        && underlying->code() == int(StoreErrorCode::unauthenticated))
        return SyncState::Failure::signInAgain;
    return SyncState::Failure::refused;
}

} // namespace

void RecordSync::clearWritten(const QString& uid, const QList<Written>& written)
{
    // What changed while the write was on its way is still owed.
    QStringList done;
    for (const Written& entry : written) {
        const std::optional<TypingRecord> now = currentContent(entry.key);
        // A record written with 40 key-downs that now has 43 stays owed; still at 40, it is
        // struck. One that cannot be read now stays owed as well.
        if (now && (now->id().isNull() || sameCounts(*now, entry.record)))
            done.append(entry.key);
    }
    m_pending->remove(uid, done);
}

void RecordSync::commitEnded(const QString& uid, const QList<Written>& written,
    const std::optional<FirestoreError>& failure, Commit commit)
{
    const bool regular = commit == Commit::regular;
    m_inFlight = false;
    // exchange runs only for a merge and clears the flag, so the next merge does not inherit this
    // one's request to report.
    if (regular || std::exchange(m_mergeReports, false)) {
        setStatus(failure ? SyncStatus::failed : SyncStatus::completed);
        if (failure)
            setError(MonitorError::syncFailed(*failure));
    } else if (failure) {
        setError(MonitorError::syncFailed(*failure));
    }
    const bool current = m_account && m_account->uid == uid;
    // Keys are struck under the uid the commit was made for, even when another account has signed
    // in since.
    if (!failure)
        clearWritten(uid, written);
    else if (!regular && current)
        m_mergeOwed = true;
    if (!current) {
        startNext(); // the account changed meanwhile: its own sync goes on
        return;
    }
    if (failure) {
        followNetwork();
        m_retry->failed();
        m_state.nextAttempt = m_retry->nextAttempt();
        setState(SyncState::Phase::waiting, failureOf(*failure));
        // A write asked for meanwhile waits for the retry too.
        m_again = false;
        // Callers waiting for the writes to end are released now and not held until a retry
        // succeeds.
        settle();
        return;
    }
    m_retry->reset();
    m_state.lastSynced = Clock::current().now();
    // What was owed before this one and is still owed goes on at once; what
    // changed while it was on its way waits for its own debounce.
    const QStringList owed = m_pending->keys(uid);
    // If A and B were owed at the start and B is still owed, the next round starts at once. A key
    // C first added during the flight does not start one by itself.
    const bool more = m_again || m_mergeOwed
        || std::any_of(m_owedAtStart.cbegin(), m_owedAtStart.cend(),
            [&](const QString& key) { return owed.contains(key); });
    setState(SyncState::Phase::synced);
    if (more)
        startNext();
    else
        settle();
}

// commitEnded puts lastSynced and nextAttempt straight into m_state before calling this, so they
// do not show up as a difference here; after a commit it is the change of phase that raises the
// signal.
void RecordSync::setState(SyncState::Phase phase, SyncState::Failure failure)
{
    SyncState next = m_state;
    next.phase = phase;
    next.failure = failure;
    if (phase != SyncState::Phase::waiting)
        next.nextAttempt = {};
    if (next == m_state && phase == m_state.phase)
        return;
    m_state = next;
    Q_EMIT syncStateChanged();
    SyncStateBoard::current().publish(m_state);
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
    // The first test gives invokeMethod a live object, the second covers a sync destroyed while
    // the call was queued. With a null reporter nothing is queued at all.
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

// Parameters are copies because the coroutine runs on after its caller has returned, and for a
// final write after the sync itself is gone.
QCoro::Task<void> RecordSync::writeRecords(std::shared_ptr<FirestoreService> service,
    QList<Written> records, QString uid, QPointer<RecordSync> reporter,
    std::shared_ptr<PendingRecords> finalPending)
{
    // Held in the coroutine's frame until the write has ended, with or without a failure; a
    // regular write takes no guard.
    const std::optional<FinalWrites::Guard> awaited
        = finalPending ? std::make_optional<FinalWrites::Guard>() : std::nullopt;
    post(reporter, [](RecordSync& sync) { sync.setStatus(SyncStatus::syncing); });
    std::optional<FirestoreError> failure;
    try {
        QList<BatchOperation> operations;
        for (const Written& entry : std::as_const(records)) {
            const std::optional<QString> path = documentPath(uid, entry.record);
            // Every path is built before anything is sent, so a bad uid fails the whole batch.
            if (!path)
                throw invalidPath(uid);
            operations.append(BatchOperation { u"set"_s, *path, entry.record.documentData() });
        }
        // One record goes as the set with merge it always was.
        if (operations.size() == 1)
            co_await require(service).setDocument(
                operations.first().data, operations.first().path, true);
        else
            co_await require(service).commitBatch(operations);
    } catch (const FirestoreError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    if (finalPending && !failure) {
        // The sync is gone; what went up is no longer owed.
        QStringList keys;
        for (const Written& entry : std::as_const(records))
            keys.append(entry.key);
        finalPending->remove(uid, keys);
    }
    post(reporter, [uid, records, failure](RecordSync& sync) {
        sync.commitEnded(uid, records, failure, Commit::regular);
    });
}

QCoro::Task<void> RecordSync::mergeWithCloud(std::shared_ptr<FirestoreService> service,
    QList<Written> local, QString uid, QString deviceId, QPointer<RecordSync> reporter)
{
    std::optional<FirestoreError> failure;
    try {
        // The reference handed down stays valid across the waits because this frame holds the
        // shared pointer.
        const QMap<QString, TypingRecord> cloud
            = co_await fetchCloudRecords(require(service), uid, deviceId);
        co_await uploadMergedRecords(require(service), local, cloud, uid);
    } catch (const FirestoreError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = asFirestoreError(error);
    }
    // Hands back the local records, not the merged ones. clearWritten compares them with the local
    // store, which the merge leaves as it is; with 9 here and 12 in the cloud, a merged record
    // would never match and its key would stay owed.
    post(reporter, [uid, local, failure](RecordSync& sync) {
        sync.commitEnded(uid, local, failure, Commit::merge);
    });
}

QCoro::Task<QMap<QString, TypingRecord>> RecordSync::fetchCloudRecords(
    FirestoreService& service, QString uid, QString deviceId)
{
    const std::optional<QString> collection = recordsCollection(uid);
    if (!collection)
        throw invalidPath(uid);
    // The filter limits the result to one device, so the date alone can serve as the map's key.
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

QCoro::Task<void> RecordSync::uploadMergedRecords(
    FirestoreService& service, QList<Written> local, QMap<QString, TypingRecord> cloud, QString uid)
{
    QList<BatchOperation> operations;
    for (const Written& entry : std::as_const(local)) {
        const TypingRecord& record = entry.record;
        // Only days with a local record are written; a day found only in the cloud is left alone.
        const auto stored = cloud.constFind(record.dateKey());
        const TypingRecord merged
            = mergeRecords(record, stored == cloud.cend() ? std::nullopt : std::optional(*stored));
        const std::optional<QString> path = documentPath(uid, merged);
        if (!path)
            throw invalidPath(uid);
        operations.append(BatchOperation { u"set"_s, *path, merged.documentData() });
    }
    // With nothing local to send the merge still counts as a success, as the fetch before it went
    // through.
    if (operations.isEmpty())
        co_return;
    Q_ASSERT(operations.size() <= recentDays);
    co_await service.commitBatch(operations);
}
