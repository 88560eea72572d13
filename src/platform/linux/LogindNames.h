// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>

// logind's bus name, objects and interfaces.
namespace Logind {

inline constexpr QLatin1StringView service { "org.freedesktop.login1" };
inline constexpr QLatin1StringView managerPath { "/org/freedesktop/login1" };
inline constexpr QLatin1StringView sessionInterface { "org.freedesktop.login1.Session" };

} // namespace Logind
