// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/FirestoreError.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The last failure a keyboard monitor's record sync reported.
class MonitorError final {
public:
    enum class Kind { syncFailed, systemError, authError, storageError };

    // A cloud write, query or batch failed with error.
    static MonitorError syncFailed(const FirestoreError& error);
    static MonitorError systemError(const QString& description);
    // A write of the current record was asked for while nobody is signed in.
    static MonitorError authError();
    static MonitorError storageError();

    Kind kind() const { return m_kind; }
    // The database's error of a syncFailed.
    const std::optional<FirestoreError>& firestoreError() const { return m_firestoreError; }
    // What went wrong, for a systemError.
    const QString& description() const { return m_description; }

private:
    explicit MonitorError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::optional<FirestoreError> m_firestoreError;
    QString m_description;
};

Q_DECLARE_METATYPE(MonitorError)
