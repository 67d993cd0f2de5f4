#pragma once
// The effect stage: one node's offscreen renders turned into its effect image on a background thread —
// text shadows, filters, clip path, the transform, the backdrop with backdrop filters and blend modes
// (compositing-1 §5.1 to §5.3), opacity and the rounded clip of its ancestors. Also the sizing rules of an
// effect render (`region`, `render_scale`, `allocate_rgba`). Free of Qt and of the document: the job owns
// everything it reads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/effects/filters/filters.h"
#include "app/images/compare.h"
#include "design-core/base/result.h"
#include "design-core/base/shared.h"
#include "design-core/layout/hit_test.h"

namespace olvik::effects {

// A render and the document rectangle it covers.
struct PlacedPicture {
    RgbaImage picture;
    design_core::Rect rect;
};

// Everything the stage reads, moved to the background thread.
struct EffectJob {
    design_core::LayoutBox box;
    RgbaImage node;                        // the node alone, without its own opacity, transform and effect image
    std::vector<design_core::Shadow> text_shadows;
    std::optional<PlacedPicture> backdrop;  // what lies behind the node
    std::optional<RgbaImage> text;          // the node's bare glyphs
    design_core::Rect region;
    design_core::Shared<design_core::Effects> effects;
    Rgba color{0, 0, 0, 1};  // the node's `color`, straight
    std::optional<design_core::RoundClip> round_clip;
    float scale = 1;       // pixels per CSS pixel of the output
    float node_scale = 0;  // pixels per CSS pixel of `node` and `text`, finer under a transform; 0: `scale`
    float opacity = 1;
};

// The image: straight RGBA and the document rectangle it covers.
using EffectOutput = PlacedPicture;

design_core::Result<EffectOutput, std::string> run_effect_stage(EffectJob job);

// The document rectangle an effect image of the node covers: its box and its outer box shadows, its
// children's painted bounds unless it clips, its text, grown by the reach of its filters, outline and
// blurred text shadows. None without a layout box.
std::optional<design_core::Rect> region(const design_core::Document& document, const design_core::LayoutEngine& layout,
                                        design_core::NodeId node);

// The region grown to whole pixels of `scale`, the scale it is rendered at: the node's edges then fall on
// the edges of its render's pixels as they fall on the device's, and the image is drawn one to one instead
// of half a pixel over. The region as it was where growing would take the output past the stage's limit.
design_core::Rect pixel_region(design_core::Rect region, const design_core::LayoutBox& box, float scale);

// The scale the node of a transformed render is painted at: twice the output's where the limits of
// `render_scale` allow it, so that its resampling onto the turned grid keeps glyph and edge coverage
// nearly as sharp as drawing them turned; the output's scale otherwise and without a transform.
float node_render_scale(design_core::Rect region, const design_core::LayoutBox& box, const design_core::Effects* effects,
                        std::span<const design_core::Shadow> text_shadows, bool exact, float scale);

// How far backdrop filters read around the node.
float backdrop_reach(const design_core::Effects& effects);

// The pixel scale of one effect render: the requested scale under a side limit of 4096 pixels and an
// output limit of 16384 pixels a side after the transform, and, unless `exact`, a working-memory budget of
// 64 MiB.
float render_scale(design_core::Rect region, const design_core::LayoutBox& box, const design_core::Effects* effects,
                   std::span<const design_core::Shadow> text_shadows, bool exact, float requested);

// A transparent picture, or "effect image is too large", "not enough memory for effect output".
design_core::Result<RgbaImage, std::string> allocate_rgba(std::uint32_t width, std::uint32_t height);

// compositing-1 §5.1: the blended colour B(cb, cs) of straight backdrop and source colours.
std::array<float, 3> blend_colors(design_core::BlendMode mode, std::array<float, 3> backdrop, std::array<float, 3> source);

// A premultiplied source pixel blended onto a premultiplied backdrop pixel (compositing-1 §5.1 with
// source-over), as the stage composites a blend mode.
Rgba blend_over(design_core::BlendMode mode, const Rgba& source, const Rgba& backdrop);

}  // namespace olvik::effects
