// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader is given for our own widgets that Qt has no reading
// of: the painted record rows (a list of items), and a plain widget shown as
// a window (a frame with its title, not an unnamed filler).
namespace AccessibleViews {

// From now on; again does nothing.
void install();

} // namespace AccessibleViews
