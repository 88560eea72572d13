// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The standard about panel: the application's name, icon, version and
// credits, all taken from the application's resources. Showing it again
// brings the open panel forward.
namespace AboutPanel {

void show();

} // namespace AboutPanel
