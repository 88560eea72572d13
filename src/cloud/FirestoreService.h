// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/FirestoreError.h"
#include "cloud/firestore/FieldValue.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class DocumentStore;

/// One condition of FirestoreService::queryDocuments: `field` compared with
/// `value` by `op`, one of "==", ">", ">=", "<", "<=".
struct QueryFilter {
    QString field;
    QString op;
    FieldValue value;
};

/// One write of FirestoreService::commitBatch: `type` is "set" (a merge),
/// "update" or "delete"; `path` names a document from the database root.
struct BatchOperation {
    QString type;
    QString path;
    FieldMap data;
};

/// The application's gateway to the hosted document database, over the one
/// default DocumentStore. Owners hold it in a std::shared_ptr so that a user
/// document being created outlives its owner's release.
class FirestoreService final : public QObject,
                               public std::enable_shared_from_this<FirestoreService> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirestoreService)
    Q_PROPERTY(std::optional<QString> userName READ userName NOTIFY userNameChanged)

public:
    using FirestoreError = ::FirestoreError;

    /// Takes the process's default DocumentStore.
    FirestoreService();
    ~FirestoreService() override;

    /// The signed-in account's name from its user document; none until read.
    std::optional<QString> userName() const { return m_userName; }

    /// Writes `data` to the document at `path`, merged into its fields when
    /// `merge` is set, otherwise replacing them. Throws FirestoreError.
    QCoro::Task<void> setDocument(FieldMap data, QString path, bool merge);
    /// The fields of every document in the collection that meets all filters,
    /// in the server's order; filters with another operator are left out.
    /// Throws FirestoreError.
    QCoro::Task<QList<FieldMap>> queryDocuments(QString collectionPath, QList<QueryFilter> filters);
    /// Applies the operations in one commit, all or none; operations of
    /// another type are left out. Throws FirestoreError.
    QCoro::Task<void> commitBatch(QList<BatchOperation> operations);

    /// Reads users/{uid} and publishes its name; creates the document when
    /// it does not exist. Returns at once; reports on standard output.
    void fetchUserName(const QString& uid);
    /// Writes a new users/{uid} document. Returns at once; reports on
    /// standard output and sets userName once the write succeeded.
    void createUserDocument(const QString& uid);

    /// The FirestoreError for an error of the document store or elsewhere.
    static FirestoreError mapFirestoreError(const DocumentStoreError& error);

Q_SIGNALS:
    void userNameChanged();

private:
    void setUserName(const QString& name);
    friend class UserDocumentFlow;

    QPointer<DocumentStore> m_db;
    std::optional<QString> m_userName;
};
