// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/FirestoreError.h"

// Pairs a failure kind with an optional document store error. The text from what() is the store
// error's own when there is one, and otherwise the name of the kind.
FirestoreError::FirestoreError(Kind kind, std::optional<DocumentStoreError> underlying)
    : m_kind(kind)
    , m_underlying(std::move(underlying))
{
}

const char* FirestoreError::what() const noexcept
{
    if (m_underlying)
        return m_underlying->what();
    switch (m_kind) {
    case Kind::networkError:
        return "networkError";
    case Kind::unknown:
        return "unknown";
    case Kind::invalidData:
        return "invalidData";
    case Kind::documentNotFound:
        return "documentNotFound";
    case Kind::permissionDenied:
        return "permissionDenied";
    }
    // Reached only when m_kind holds a value outside the enumeration.
    return "unknown";
}
