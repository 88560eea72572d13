// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

// The characters of a count in the panel icon ("0"-"9", ".", "k", "M", "G")
// as outlines at 100 px with the baseline at 0, written once from a font by
// scripts/count_glyphs.cpp: drawing a count loads no font, which at start
// would cost the process several megabytes for the machine's font list.
namespace CountGlyphOutlines {

// One element of a QPainterPath: 'm' move to, 'l' line to, 'c' a cubic
// curve's first control point followed by two 'd' (the second control point
// and the end).
struct Step {
    char kind;
    double x;
    double y;
};

struct Glyph {
    char16_t character;
    double advance;
    std::span<const Step> steps;
};

inline constexpr int glyphCount = 14;
extern const Glyph glyphs[glyphCount];

} // namespace CountGlyphOutlines
