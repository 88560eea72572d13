// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentStoreError.h"

using namespace Qt::StringLiterals;

// Carries a domain, a code and a description, with the description's UTF-8 bytes in m_what; these
// come from m_description because the parameter has been moved from, so m_description must be
// declared before m_what.
DocumentStoreError::DocumentStoreError(QString domain, int code, QString localizedDescription)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(localizedDescription))
    , m_what(m_description.toUtf8())
{
}

DocumentStoreError DocumentStoreError::store(StoreErrorCode code, QString localizedDescription)
{
    return DocumentStoreError(storeDomain(), int(code), std::move(localizedDescription));
}

QString DocumentStoreError::storeDomain()
{
    return u"DocumentStoreErrorDomain"_s;
}
