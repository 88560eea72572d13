// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class UserDefaults;

// The records changed here since their last successful cloud write, per
// account: the store keys of the records, kept in the user-defaults store
// under a key of each account's own ("cloud_pending_" + uid), so that they
// survive a restart and are never written into another account. The records
// themselves stay where they are; what is owed is their stored form.
class PendingRecords final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingRecords)

public:
    explicit PendingRecords(QObject* parent = nullptr);
    ~PendingRecords() override;

    static QString storageKey(const QString& uid);

    // In the order they became pending.
    QStringList keys(const QString& uid) const;
    bool contains(const QString& uid, const QString& recordKey) const;
    // Stores the set only when recordKey is new to it.
    void add(const QString& uid, const QString& recordKey);
    void remove(const QString& uid, const QStringList& recordKeys);

private:
    const QStringList& cached(const QString& uid) const;
    void store(const QString& uid, const QStringList& keys);
    void storeValueChanged(const QString& key, const QVariant& value);

    QPointer<UserDefaults> m_defaults;
    mutable QHash<QString, QStringList> m_cache;
};
