// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BoolPreference.h"

#include "platform/defaults/UserDefaults.h"

// Mirrors one stored Boolean. setValue() writes to the store only; the cached value follows when
// the store's signals lead storeChanged() to read the key again.
BoolPreference::BoolPreference(QString key, QObject* parent)
    : QObject(parent)
    , m_store(&UserDefaults::current())
    , m_key(std::move(key))
    , m_value(m_store->boolForKey(m_key))
{
    connect(m_store, &UserDefaults::valueChanged, this, &BoolPreference::storeChanged);
    // The key is passed by hand here, so the filter in storeChanged() lets it through.
    connect(m_store, &UserDefaults::changedElsewhere, this, [this] { storeChanged(m_key); });
}

void BoolPreference::setValue(bool value)
{
    if (m_store)
        m_store->setBool(m_key, value);
}

void BoolPreference::storeChanged(const QString& key)
{
    if (key != m_key || !m_store)
        return;
    const bool stored = m_store->boolForKey(m_key);
    if (stored == m_value)
        return;
    m_value = stored;
    Q_EMIT valueChanged(m_value);
}
