// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's icon on its windows, set on the application when the
// first of them opens rather than at start: every top-level window made
// while it is set gets it drawn at four sizes, the panel item's tray window
// too, which shows none.
namespace WindowIcon {

// Sets it unless it is set.
void install();

} // namespace WindowIcon
