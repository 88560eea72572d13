// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/MonitorError.h"

// Builds the error values of the record sync. Each factory fixes the kind and fills in just the
// detail that kind carries, leaving the others empty.
MonitorError MonitorError::syncFailed(const FirestoreError& error)
{
    MonitorError failure(Kind::syncFailed);
    failure.m_firestoreError = error;
    return failure;
}

MonitorError MonitorError::systemError(const QString& description)
{
    MonitorError failure(Kind::systemError);
    failure.m_description = description;
    return failure;
}

MonitorError MonitorError::authError()
{
    return MonitorError(Kind::authError);
}

MonitorError MonitorError::storageError()
{
    return MonitorError(Kind::storageError);
}
