// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FixedHostName.h"

// Keeps the name that localizedHostName() returns until set() replaces it.
FixedHostName::FixedHostName(std::optional<QString> name)
    : m_name(std::move(name))
{
}
