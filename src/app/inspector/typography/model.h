#pragma once
// What the Text section shows and writes, apart from its widgets: the first selected node's text state
// (computed values, uniform span values and its own declarations), the vertical alignment of text in
// its box translated into each node's own alignment property, the truncation's line count and writes,
// and the direction's writes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/inspector/fields.h"
#include "design-core/compute/computed.h"

namespace olvik::inspector::typography {

// Where text sits in its box, from top to bottom.
enum class TextVAlign : std::uint8_t { Top, Middle, Bottom };

// The alignment the segments show for a node of this computed style; Top without one.
TextVAlign text_valign_shown(const design_core::Computed* computed);

// The one declaration that moves the text of a node of this computed style to `valign`: the flex main
// or cross axis, a grid's `align-items` or a block's `align-content` (Top removes it unless the layout
// centres the block's content). None without a computed style.
std::optional<std::pair<std::string, std::string>> text_valign_writes(const design_core::Computed* computed,
                                                                      TextVAlign valign);

// Each selected node (selection order) with its own declaration; nodes without a computed style are
// left out.
EachPairs text_valign_changes(const Editor& editor, TextVAlign valign);

// The line count the truncate choice shows: a declared `-webkit-line-clamp` read as an unsigned
// decimal ("+" allowed), else 1 for `text-overflow: ellipsis`, else 0.
std::uint32_t truncate_count(const design_core::Style& style);

// The pairs of a truncate choice: 0 takes every part away, 1 is one line with an ellipsis, n clamps to
// n lines.
Pairs truncate_writes(std::uint32_t lines);

// Each selected node's truncate pairs. Never and two or more lines also remove the `white-space:
// nowrap` a node declares (left there by One line, it would keep the text on one line).
EachPairs truncate_changes(const Editor& editor, std::uint32_t lines);

// Each selected node's direction: right to left writes `rtl`; left to right removes `direction`, or
// writes `ltr` where the parent's text runs right to left (removing would leave it rtl).
EachPairs direction_changes(const Editor& editor, bool rtl);

// The first node's state as the section's toggles, segments and popups show it.
struct TextState {
    design_core::TextAlign align = design_core::TextAlign::Left;
    design_core::FontStyle font_style = design_core::FontStyle::Normal;
    design_core::TextDecorationLine line;
    design_core::TextTransform transform = design_core::TextTransform::None;
    design_core::WhiteSpace white_space = design_core::WhiteSpace::Normal;
    TextVAlign valign = TextVAlign::Top;
    std::uint32_t truncate = 0;
    std::string line_style = "solid";
    bool tabular = false;
    bool small_caps = false;
    bool rtl = false;

    bool italic() const { return font_style != design_core::FontStyle::Normal; }
    bool underline() const { return line == design_core::TextDecorationLine::Underline; }
    bool strike() const { return line == design_core::TextDecorationLine::LineThrough; }
};

TextState read_text_state(const Editor& editor, design_core::NodeId id);

// The text-align segment's value ("0" to "3") for a computed alignment.
std::string align_segment(design_core::TextAlign align);

}  // namespace olvik::inspector::typography
