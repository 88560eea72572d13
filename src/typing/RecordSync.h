// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"
#include "typing/MonitorError.h"
#include "typing/SyncState.h"
#include "typing/SyncStatus.h"
#include "typing/TypingRecord.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Debouncer;
class FirestoreService;
class PendingRecords;
class RecordStore;
class RetrySchedule;

// Copies records to the signed-in user's cloud documents: the debounced
// write of the current record, and at sign-in the merge of the last 30 days
// with their cloud copies. A record changed since its last successful write
// for the account is pending (PendingRecords); every write sends all pending
// records in one commit, one commit at a time. After a failure the pending
// records are tried again by themselves (RetrySchedule), and at once when the
// network comes back or the machine wakes or is unlocked; meanwhile the
// debounced writes wait for that try. The writes run as coroutines on the
// main event loop; they take copies of what they need when they start and
// report back through queued calls, dropped once this object is gone.
class RecordSync final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordSync)

public:
    RecordSync(std::shared_ptr<FirestoreService> service, const RecordStore& records,
        QObject* parent = nullptr);
    ~RecordSync() override;

    // users/{uid}/typing_records/{deviceId}_{dateKey}, a "/" in the device id
    // written as "%2F" so that it stays one document; none for a uid that is
    // not a document id.
    static std::optional<QString> documentPath(const QString& uid, const TypingRecord& record);
    // The local record with every count raised to the cloud copy's; the
    // copy's missing hours count as zero, hours past 24 are dropped.
    static TypingRecord mergeRecords(
        const TypingRecord& local, const std::optional<TypingRecord>& cloud);

    SyncStatus status() const { return m_status; }
    const std::optional<MonitorError>& error() const { return m_error; }
    Debouncer& debouncer() { return *m_debouncer; }
    const std::optional<AuthUser>& account() const { return m_account; }
    // Where the cloud copy stands, for the views (also on SyncStateBoard).
    const SyncState& syncState() const { return m_state; }
    RetrySchedule& retrySchedule() { return *m_retry; }
    PendingRecords& pendingRecords() { return *m_pending; }

    // The most records one commit carries (the service's limit of writes).
    static constexpr qsizetype maximumCommitSize = 500;

    // Follows the account; a signed-in one gets the sign-in merge.
    void setAccount(const std::optional<AuthUser>& user);
    // Runs due after the debounce.
    void schedule(std::function<void()> due);
    void cancelPending();
    // Writes record now, with every other pending record, or reports
    // authError when nobody is signed in. A write due to the debounce waits
    // for the retry while one is armed.
    void writeNow(const TypingRecord& record);
    // Tries the pending records now, from the first retry step again.
    void retryNow();
    // The write of teardown: it needs nothing of this object once started and
    // the program waits for it before it ends.
    void writeFinal(const TypingRecord& record);
    // Resolves once every write started so far through writeNow has ended.
    void whenWritesEnded(std::function<void()> done);

Q_SIGNALS:
    void statusChanged();
    void errorChanged();
    void syncStateChanged();

private:
    // A record as it went up, under the store key it is pending under.
    struct Written {
        QString key;
        TypingRecord record;
    };

    using Report = std::function<void(RecordSync&)>;
    static void post(const QPointer<RecordSync>& sync, Report report);
    void setStatus(SyncStatus status);
    void setError(const MonitorError& error);
    void settle();
    void observeSystem();
    void followNetwork();
    void recordChanged();
    QString keyOf(const TypingRecord& record) const;
    std::optional<TypingRecord> currentContent(const QString& key) const;
    QList<Written> pendingBatch(const QString& uid);
    void startNext();
    void mergeRecent(const AuthUser& user);
    // A regular commit of pending records, or the merge with the cloud's copies.
    enum class Commit { regular, merge };
    void commitEnded(const QString& uid, const QList<Written>& written,
        const std::optional<FirestoreError>& failure, Commit commit);
    void clearWritten(const QString& uid, const QList<Written>& written);
    void setState(SyncState::Phase phase, SyncState::Failure failure = SyncState::Failure::none);

    static QCoro::Task<void> writeRecords(std::shared_ptr<FirestoreService> service,
        QList<Written> records, QString uid, QPointer<RecordSync> reporter,
        std::shared_ptr<PendingRecords> finalPending);
    static QCoro::Task<void> mergeWithCloud(std::shared_ptr<FirestoreService> service,
        QList<Written> local, QString uid, QString deviceId, QPointer<RecordSync> reporter);
    static QCoro::Task<QMap<QString, TypingRecord>> fetchCloudRecords(
        FirestoreService& service, QString uid, QString deviceId);
    static QCoro::Task<void> uploadMergedRecords(FirestoreService& service, QList<Written> local,
        QMap<QString, TypingRecord> cloud, QString uid);

    std::shared_ptr<FirestoreService> m_service;
    const RecordStore& m_records;
    Debouncer* m_debouncer;
    std::optional<AuthUser> m_account;
    SyncStatus m_status = SyncStatus::idle;
    std::optional<MonitorError> m_error;
    std::shared_ptr<PendingRecords> m_pending;
    RetrySchedule* m_retry;
    bool m_inFlight = false;
    bool m_followsNetwork = false;
    // A write was asked for while one was on its way.
    bool m_again = false;
    bool m_mergeOwed = false;
    bool m_inDebounce = false;
    // A write was asked for since the last one started; the merge on its way
    // reports as that write.
    bool m_writeAsked = false;
    bool m_mergeReports = false;
    // Keys asked for while a commit was on its way, and what was owed when
    // the one on its way started.
    QSet<QString> m_forced;
    QStringList m_owedAtStart;
    SyncState m_state;
    QList<std::function<void()>> m_whenWritesEnded;
};
