// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>

// The key count service's bus name and object; the interface is in its XML.
namespace KeyCountNames {

inline constexpr QLatin1StringView service { "app.tallyra.KeyCount1" };
inline constexpr QLatin1StringView path { "/app/tallyra/KeyCount1" };

} // namespace KeyCountNames
