#pragma once
// The effect pipeline's pixel operations on a floating-point working image: the CSS filter functions
// (filter-effects-1 §12), the Gaussian blur as three box blurs per axis (filter-effects-1 §15.11,
// feGaussianBlur), drop shadows, clip-path coverage (css-masking-1 §3, basic shapes) and the composite of
// text shadows under text. Plain functions without shared state; none fails, and reads outside an image
// count as transparent. Colour values are the stored sRGB values: no linear-light conversion anywhere.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/effects/filters/path_data.h"
#include "design-core/base/geometry.h"
#include "design-core/css/shadow.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-core/style/effects.h"

namespace olvik::effects {

using Rgba = std::array<float, 4>;

// The working image: premultiplied RGBA floats, row by row, nominally 0..1.
struct Canvas {
    std::vector<Rgba> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    static Canvas blank(std::uint32_t width, std::uint32_t height);
    // From 8-bit RGBA with straight alpha (`rgba` holds width × height × 4 bytes).
    static Canvas from_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

    // Back to 8-bit RGBA with straight alpha: channels ÷ alpha, clamped, × 255 rounded.
    std::vector<std::uint8_t> to_rgba() const;

    Rgba& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * width + x]; }
    const Rgba& at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// One filter function applied in place. `default_color` (straight RGBA) is a drop shadow's colour when the
// function names none; `scale` is pixels per document unit.
void apply_filter(Canvas& canvas, const design_core::Filter& filter, const Rgba& default_color, float scale);

// Gaussian blur with standard deviation `sigma` in pixels; nothing below 0.5.
void blur(Canvas& canvas, float sigma);
// The same blur reading beyond the picture's edges as if it were mirrored there, edge pixels repeated
// (filter-effects-1 edgeMode="mirror", as a backdrop filter's blur reads the backdrop).
void blur_mirrored(Canvas& canvas, float sigma);

// Where an even box's window sits: one pixel further back than forward, or the other way round. An odd
// box is centred either way.
enum class BoxBias : std::uint8_t { Back, Forward };

// One box pass of `size` pixels along rows (`horizontal`) or columns. Every output is the window's sum
// divided by the full size, so edges fade towards transparency.
void box_pass(Canvas& canvas, std::uint32_t size, bool horizontal, BoxBias bias = BoxBias::Back);

// How a shadow's blur length becomes a standard deviation: filter drop shadows take it as the deviation
// (filter-effects-1 §12.2 drop-shadow()), text shadows as twice it (css-backgrounds-3 §7.2).
enum class ShadowBlur : std::uint8_t { Deviation, TextShadow };

// The shadow of `source` alone: its alpha in `color` (straight RGBA), moved by (x, y) and blurred; offsets
// and blur in document units, `scale` pixels per unit.
Canvas shadow_of(const Canvas& source, const Rgba& color, float x, float y, float blur, float scale,
                 ShadowBlur kind = ShadowBlur::Deviation);

// A clip path laid on a reference box, its lengths resolved once in the renderer's fixed context (a
// 1440 × 900 viewport, 16 px fonts; a length that does not resolve counts as 0), for testing many points.
// path() keeps every point.
class ClipShape {
public:
    ClipShape(const design_core::ClipPath& clip, design_core::Rect box);
    bool contains(design_core::Point point) const;

    // The coverage of each pixel of a `width` × `height` grid (row by row) whose top left lies at `origin`
    // in document units, `scale` pixels per unit. Circles and ellipses are cut into chords as a browser's
    // rasteriser cuts an oval, and they, polygons and paths are covered by area by their fill rule; an
    // inset takes clip_coverage's four samples.
    std::vector<float> mask(design_core::Point origin, float scale, std::uint32_t width, std::uint32_t height) const;

private:
    enum class Kind : std::uint8_t { Inset, Circle, Ellipse, Outline, Everything, Nothing };
    Kind kind_ = Kind::Everything;
    design_core::Rect inner_;  // inset: the inner rectangle
    float radius_ = 0;         // inset rounding, circle radius
    design_core::Point centre_;
    float rx_ = 0, ry_ = 0;
    PathOutline outline_;  // polygon and path: closed contours in document units, with their fill rule
};

// Whether a document point lies inside a clip path laid on the reference box.
bool clip_inside(const design_core::ClipPath& clip, design_core::Rect box, design_core::Point point);

// Coverage of pixel (column, row) by the clip: four samples at the quarter points, each mapped to document
// units as origin + position ÷ scale; 0, 0.25, 0.5, 0.75 or 1.
float clip_coverage(const ClipShape& clip, design_core::Point origin, float scale, std::uint32_t column,
                    std::uint32_t row);

// An 8-bit RGBA picture with straight alpha, as the node render arrives.
struct RgbaView {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the simple path samples a node render with: its opacity and its clip path on the border box.
struct SimpleSampler {
    RgbaView render;
    float opacity = 1;
    std::span<const float> clip;  // the clip path's mask over the render's pixels; empty: none

    // The premultiplied pixel, or nothing outside the render.
    std::optional<Rgba> operator()(std::int64_t column, std::int64_t row) const;
};

// One colour channel of text over its shadows over the rest of the node: text pixel T, shadow layer S and
// node render N (premultiplied) under the composite alpha `alpha`.
float under_text(float text, float shadow, float node, float text_alpha, float shadow_alpha, float alpha);
// The composite alpha of `under_text`, before the caller's clamp.
float under_text_alpha(float text_alpha, float shadow_alpha, float node_alpha);

// Whether the node painted at `opacity` must be faded offscreen: an image, a url() background or a colour
// emoji cannot be faded by lowering each primitive's alpha.
bool translucent_image(const design_core::Document& document, const design_core::LayoutEngine& layout,
                       design_core::NodeId node, float opacity);

// The node's whole text-shadow list when one of them is blurred; empty otherwise.
std::vector<design_core::Shadow> blurred_text_shadows(const design_core::LayoutEngine& layout,
                                                      design_core::NodeId node);

}  // namespace olvik::effects
