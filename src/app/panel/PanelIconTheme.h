// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The plain panel icon as a file, for hosts that draw only themed icons
// (IconName with IconThemePath) and never the pixmap.
namespace PanelIconTheme {

// The icon's name; not the installed application icon's, which is drawn
// in black for launchers and would vanish on a dark panel.
QString iconName();

// The folder holding the icon, both loose and under hicolor/scalable/apps,
// written on first use into the user's cache; empty if it cannot be written.
QString path();

} // namespace PanelIconTheme
