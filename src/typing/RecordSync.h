// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/AuthUser.h"
#include "typing/MonitorError.h"
#include "typing/SyncStatus.h"
#include "typing/TypingRecord.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Debouncer;
class FirestoreService;
class RecordStore;

// Copies records to the signed-in user's cloud documents: the debounced
// write of the current record, and at sign-in the merge of the last 30 days
// with their cloud copies. The writes run as coroutines on the main event
// loop; they take copies of what they need when they start and report back
// through queued calls, dropped once this object is gone.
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

    // Follows the account; a signed-in one gets the sign-in merge.
    void setAccount(const std::optional<AuthUser>& user);
    // Runs due after the debounce.
    void schedule(std::function<void()> due);
    void cancelPending();
    // Writes record now, or reports authError when nobody is signed in.
    void writeNow(const TypingRecord& record);
    // The write of teardown: it needs nothing of this object once started and
    // the program waits for it before it ends.
    void writeFinal(const TypingRecord& record);
    // Resolves once every write started so far through writeNow has ended.
    void whenWritesEnded(std::function<void()> done);

Q_SIGNALS:
    void statusChanged();
    void errorChanged();

private:
    using Report = std::function<void(RecordSync&)>;
    static void post(const QPointer<RecordSync>& sync, Report report);
    void setStatus(SyncStatus status);
    void setError(const MonitorError& error);
    void writeEnded();
    void mergeRecent(const AuthUser& user);

    static QCoro::Task<void> writeRecord(std::shared_ptr<FirestoreService> service,
        TypingRecord record, QString uid, QPointer<RecordSync> reporter, bool final);
    static QCoro::Task<void> mergeWithCloud(std::shared_ptr<FirestoreService> service,
        QList<TypingRecord> local, QString uid, QString deviceId, QPointer<RecordSync> reporter);
    static QCoro::Task<QMap<QString, TypingRecord>> fetchCloudRecords(
        FirestoreService& service, QString uid, QString deviceId);
    static QCoro::Task<void> uploadMergedRecords(FirestoreService& service,
        QList<TypingRecord> local, QMap<QString, TypingRecord> cloud, QString uid);

    std::shared_ptr<FirestoreService> m_service;
    const RecordStore& m_records;
    Debouncer* m_debouncer;
    std::optional<AuthUser> m_account;
    SyncStatus m_status = SyncStatus::idle;
    std::optional<MonitorError> m_error;
    int m_writesInFlight = 0;
    QList<std::function<void()>> m_whenWritesEnded;
};
