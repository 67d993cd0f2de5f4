#pragma once
// Replaced content: the picture of an image node placed by object-fit (css-images-3 §5.5), the raster of a
// vector node's SVG, and shape list markers. A picture still loading shows a light grey placeholder.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/css/keywords.h"
#include "design-core/document/node.h"
#include "images/render_image.h"

namespace olvik::paint::content {

using ObjectFit = design_core::ObjectFitSet::Value;

// Where a picture of natural size `natural` goes in the content box, centred.
design_core::Rect picture_rect(ObjectFit fit, design_core::Rect box, images::NaturalSize natural);

// The picture moved within the content box by an `object-position` text: one or two values, or edge
// keywords with offsets (three or four), of keywords, percentages and px lengths; as it was (centred)
// for any other text.
design_core::Rect positioned(design_core::Rect picture, design_core::Rect box, std::string_view position);

// A vector raster's size for a content box of that many device pixels: the longer side rounded up to a
// power of two (8 to 4,096), the other in proportion.
std::pair<std::uint32_t, std::uint32_t> raster_size(float device_width, float device_height);

// The SVG document of a vector node: its attributes without width, height, style and class, a viewBox
// of `view` and the SVG namespace when it has none, the markup grouped at `opacity_milli` when that is
// below 1000.
std::string svg_text(const design_core::Attributes& attributes, std::string_view markup,
                     std::pair<float, float> view, std::string_view color, std::uint32_t opacity_milli,
                     std::uint32_t width, std::uint32_t height);

// Whether a vector's markup draws in well under a frame at a texture of `width` × `height`, so painting may
// render it at once: at most 4 KiB of markup and 512 × 512 pixels, with no filter, reference, pattern, mask,
// picture or text (what can multiply librsvg's work far past the markup's size).
bool quick_to_draw(std::string_view markup, std::uint32_t width, std::uint32_t height);

// The drop-down arrow of a `select` whose border box is `box` with a right border of `right_border`, as
// headless Chromium on Linux draws it whatever the box's size, font and padding: a chevron stroked 2
// wide with square ends and a mitred point, its ends 12 and 4 units left of the padding box's right edge
// and 2 above the box's middle, its point 2 below; as four triangles (three points each).
std::vector<design_core::Point> select_arrow(design_core::Rect box, float right_border);

// Whether a node's `appearance` (or `-webkit-appearance`) text turns the control's own look off.
bool appearance_none(const design_core::Node& node);

// The light grey of a picture that is still loading (#E8E8EC).
inline constexpr float placeholder_hue = 240.0f / 360, placeholder_saturation = 0.0952f,
                       placeholder_lightness = 0.9176f;

}  // namespace olvik::paint::content
