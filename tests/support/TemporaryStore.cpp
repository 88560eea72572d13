// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TemporaryStore.h"

#include "platform/linux/SqliteUserDefaults.h"

using namespace Qt::StringLiterals;

// Relies on the order of the members: the directory exists before the store's file in it, and the
// store before it is installed as the default. Destruction runs backwards, so the previous default
// returns before the store and its directory go.
TemporaryStore::TemporaryStore()
    : m_store(std::make_unique<SqliteUserDefaults>(m_dir.filePath(u"defaults.sqlite3"_s)))
    , m_installed(UserDefaults::processDefault(), *m_store)
{
}

// Defined here because the header only forward-declares SqliteUserDefaults, and unique_ptr needs
// the complete type to delete it.
TemporaryStore::~TemporaryStore() = default;

QString TemporaryStore::filePath() const
{
    return m_store->filePath();
}
