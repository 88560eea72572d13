// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

#include <functional>

// Icons made the first time they are drawn or measured, not when they are
// set: an icon read from an SVG file loads the SVG icon engine and Qt Svg at
// once, which an entry that may never be shown should not cost.
namespace DeferredIcon {

QIcon make(std::function<QIcon()> make);
QIcon fromFile(const QString& path);

} // namespace DeferredIcon
