#pragma once
// Background layers (css-backgrounds-3 §3): the clip and origin boxes of one `background-image` layer,
// its tile size, position and repeat, the grid of tiles over the clip box, and what paints them. Gradients
// are sampled on the processor into textures (tiles of at most 512 texels a side, or one pattern texture of
// at most 2,048 for a layer of more than 2,000 tiles) and drawn as pictures like image layers.
//
// The per-layer properties are read from the node's extra declarations, one comma-list item per layer;
// lengths resolve in a fixed context: a 1440 × 900 viewport, rem 16, em the node's font size.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/css/math.h"
#include "design-core/layout/place.h"
#include "design-core/style/style.h"
#include "images/render_image.h"

namespace olvik::paint::backgrounds {

using design_core::LayoutBox;
using design_core::Rect;

inline constexpr std::size_t max_positions = 2001;  // per axis
inline constexpr std::size_t max_tiles = 2001;
inline constexpr std::size_t max_image_draws = 2000;
inline constexpr float max_tile_texels = 512;
inline constexpr float max_pattern_texels = 2048;

// The fixed length context of background lengths, with `em` at the node's font size.
design_core::LengthContext length_context(float font_size);

// The layer's item of a comma-list property: the item at index modulo the count, trimmed.
std::optional<std::string> nth(const design_core::Declarations& declarations, std::string_view property,
                               std::size_t index);
// "border-box", "padding-box" or "content-box" of the layout box; any other name gives `fallback`.
Rect box_rect(const LayoutBox& box, std::string_view name, Rect fallback);
// A position keyword or length along an axis with `available` room (may be negative); 0 when it has none.
float position(std::string_view word, float available, const design_core::LengthContext& context);
// A tile side: none for no word, "auto", keywords and what does not parse.
std::optional<float> tile_size(std::optional<std::string_view> word, float box_length,
                               const design_core::LengthContext& context);

// Where one layer's tiles go.
struct Plan {
    Rect clip;
    Rect origin;
    float tile_w = 0, tile_h = 0;
    std::vector<Rect> tiles;  // at most `max_tiles`, rows from the top
};

// Steps 3 to 11 of painting a layer: nothing when the tile is not positive, the clip box is empty or no
// tile meets it. `natural` is a loaded image layer's natural size; none for a gradient.
std::optional<Plan> plan(const LayoutBox& box, const design_core::Declarations& declarations, std::size_t index,
                         std::optional<images::NaturalSize> natural, const design_core::LengthContext& context);

// A gradient layer's texture size in texels at `px` device pixels per unit: one per tile, or for a layer of
// `max_tiles` tiles one pattern over the clip box.
std::pair<std::uint32_t, std::uint32_t> texture_size(const Plan& plan, float px);
// Texels per document unit of a layer's pattern texture.
float pattern_scale(const Plan& plan);

}  // namespace olvik::paint::backgrounds
