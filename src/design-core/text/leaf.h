#pragma once
// Text leaves: a text node prepared for layout. The prepared text, the node's text style and, for rich
// texts, the styled segments cut at span edges and inline objects, the inline boxes the renderer paints
// and the ranges of inline-block spans. The leaf lays itself out for a width on request and keeps the
// last few layouts and the measured sizes of its inline objects, so that the many size questions of
// flexbox and grid layout shape a text once per width.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/base/shared.h"
#include "design-core/compute/computed.h"
#include "design-core/document/node.h"
#include "design-core/layout/child_layout.h"
#include "design-core/layout/floats.h"
#include "design-core/layout/mirror.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/shaper.h"

namespace design_core {

// The painted box of one decorated span (css-inline-3 §2.2 inline box edges).
struct InlineBox {
    std::size_t start = 0;  // prepared byte range of the span
    std::size_t end = 0;
    BoxPaint paint;                    // the span's run style's box paint
    std::array<float, 4> padding{};    // top, right, bottom, left, px
    float margin_left = 0;
    float margin_right = 0;
    float radius = 0;  // the top-left corner radius, px
    float above = 0;   // the box's extent above the baseline
    float below = 0;   // and below it
    float shift = 0;   // the span's vertical-align shift, positive down
    bool clip_text = false;  // the background is clipped to the glyphs
};

// A width constraint: a width, or none for no wrapping. Two keys are equal when both are absent or both
// hold the same bits.
using WidthKey = std::optional<float>;
bool same_key(WidthKey a, WidthKey b);

struct TextLeaf {
    static constexpr std::size_t MEASURED_ENTRIES = 8;
    static constexpr std::size_t LAYOUT_ENTRIES = 6;

    std::vector<InlineObject> objects;
    std::vector<std::pair<WidthKey, std::vector<ObjectMetrics>>> measured;  // oldest first
    std::vector<Exclusion> exclusions;
    std::vector<std::pair<WidthKey, Shared<TextLayout>>> line_layouts;  // oldest first
    Shared<std::string> text;
    Shared<TextStyle> style;
    Shared<std::vector<TextSegment>> segments;
    Shared<std::vector<InlineBox>> inline_boxes;
    Shared<std::vector<TextRange>> atomic_ranges;
    Shared<TextLayout> last_layout;
    float scale = 2;

    // Records the sizes of the inline objects measured under `key`, one per object in object order;
    // the layouts made for that key with other sizes are dropped.
    void measured_objects(WidthKey key, std::vector<ObjectMetrics> metrics);

    // The text laid out for `key` (none: no wrapping), with columns and line clamp applied.
    Shared<TextLayout> layout(WidthKey key, TextShaper& shaper);

    std::span<const TextSegment> segment_list() const;
    std::span<const TextRange> atomic_range_list() const;

  private:
    void apply_object_metrics(WidthKey key);
    TextLayout lay_out(WidthKey key, TextShaper& shaper) const;
};

// The leaf of a text node of source text `source` with rich-text spans `spans` and computed style
// `computed`. Spans outside the text, off character boundaries or reversed are clamped, never read out
// of bounds.
TextLeaf build_text_leaf(std::string_view source, std::span<const Span> spans, const Computed& computed,
                         const StyleEnv& env, TextShaper& shaper);
TextLeaf build_text_leaf(const Node& node, const Computed& computed, const StyleEnv& env, TextShaper& shaper);

}  // namespace design_core
