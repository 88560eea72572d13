// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/DocumentStoreError.h"

#include <exception>
#include <optional>

/// Why a database operation failed. Network failures and unknown failures keep
/// the document store's error; permission failures do not.
class FirestoreError final : public std::exception {
public:
    enum class Kind { networkError, unknown, invalidData, documentNotFound, permissionDenied };

    explicit FirestoreError(Kind kind, std::optional<DocumentStoreError> underlying = std::nullopt);

    Kind kind() const { return m_kind; }
    /// The error the document store reported, where this case carries one.
    const std::optional<DocumentStoreError>& underlying() const { return m_underlying; }

    const char* what() const noexcept override;

private:
    Kind m_kind;
    std::optional<DocumentStoreError> m_underlying;
};
