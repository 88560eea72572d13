// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Qt aborts the process when none of the displays it may use answers, so the
// application asks first.
namespace DisplayProbe {

// None when a display that Qt's platform choice allows answers; otherwise
// which displays were tried ("DISPLAY=:5").
std::optional<QString> unreachable();

} // namespace DisplayProbe
