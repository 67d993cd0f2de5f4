#pragma once
// Rich paragraph layout: the paragraph layout of text/paragraph.h over styled segments. Runs of segments
// with the same font settings are shaped in one call; the spacing of inline boxes, letter and word
// spacing (css-text-3 §8) are folded into the caret stops and glyph positions; inline-block spans break
// only at their edges; lines are shortened by float exclusions and the first-line indent (css-text-3
// §8.1); and every line box grows to hold the segments on it (css-inline-3 §4).

#include <span>
#include <string_view>

#include "design-core/layout/floats.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/shaper.h"

namespace design_core {

// `segments` cover the text in text order; `atomic_ranges` are byte ranges inside which no line breaks.
// The layout is `rich` and holds a copy of the segments.
TextLayout layout_rich_around(std::string_view text, const TextStyle& style, std::span<const TextSegment> segments,
                              std::span<const TextRange> atomic_ranges, bool wrap,
                              std::span<const Exclusion> exclusions, TextShaper& shaper, float max_width,
                              float scale);

}  // namespace design_core
