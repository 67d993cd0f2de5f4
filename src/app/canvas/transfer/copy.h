#pragma once
// Copy, Cut and Copy as HTML of the canvas: the selected layers as the design's own stored HTML, after
// the "<!--olvik-->" marker and a block of the design tokens they use (chains of tokens followed to their
// end), so that a paste in any design brings them back as they were. The pictures whose bytes only this
// design holds wait in the clipboard module for that paste.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/document/node.h"
#include "design-core/style/theme.h"
#include "images/image_store.h"

namespace olvik::canvas {

inline constexpr std::string_view copy_marker = "<!--olvik-->";

// What one copy writes.
struct CopiedLayers {
    std::string text;
    std::vector<design_core::NodeId> ids;
    std::vector<std::pair<std::string, images::SharedBytes>> images;
};

// The tokens of `theme` the text refers to, directly or through other tokens, at any depth, with their
// overrides in every mode that has them; in the theme's order.
design_core::Theme tokens_used(const design_core::Theme& theme, std::string_view text);

// The copy of `selection` in `editor`: none when no selected layer is left in the document.
std::optional<CopiedLayers> copy_layers(Editor& editor, std::span<const design_core::NodeId> selection);

}  // namespace olvik::canvas
