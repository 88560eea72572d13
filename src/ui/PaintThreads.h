// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Qt's raster painter spreads the fills of a tall window (the settings with
// ten years of records) over the global thread pool, whose threads then wait
// 30 s for more work. A panel application paints such a window now and then:
// its helper threads go soon after the painting, so none stay once it closes.
namespace PaintThreads {

inline constexpr std::chrono::milliseconds idleLifetime { 1000 };

void endSoonAfterPainting();

} // namespace PaintThreads
