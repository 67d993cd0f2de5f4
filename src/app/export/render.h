#pragma once
// The one entry point that turns a layer of a design into a picture (exports, Copy as PNG, agents'
// screenshots and comparisons, the command-line render): it waits for the design's images, finds the
// layer's rectangle, renders the layer's effect images exactly, bounds the scale to 8192 pixels a side and
// at most 8, and renders the rectangle offscreen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

#include "app/async/task.h"
#include "app/export/effect_render.h"
#include "app/images/compare.h"
#include "design-core/base/result.h"
#include "images/image_store.h"

namespace olvik::exports {

// What a render reads of an open design, beside its document, layout and effect images: the counter that
// moves when another document is loaded into it, and whether picture loads are still pending.
struct RenderSource {
    effects::EffectContext design;
    std::function<std::uint64_t()> cache_generation;  // none: the document is never replaced
    std::function<bool()> images_pending;             // none: nothing is loading
    images::ImageStore* pictures = nullptr;           // the design's pictures; none: pictures are left out
};

struct Rendered {
    RgbaImage picture;
    design_core::Rect rect;  // the capture rectangle
    float scale = 1;         // the scale actually used
};

// A top-level layer's border box; a nested layer's painted bounds with its descendants. None without a box.
std::optional<design_core::Rect> capture_rect(const design_core::Document& document,
                                              const design_core::LayoutEngine& layout, design_core::NodeId node);

// min(clamp(scale, 0.1, 8), 8192 ÷ max(w, 1), 8192 ÷ max(h, 1)); a scale that is not finite counts as 1.
float export_scale(float requested, design_core::Rect rect);

// `node` (none: the first top-level node of the page) at `scale`; `alone`: only the layer and its subtree on
// transparency, else everything the canvas shows in its rectangle. A design that its reach loses on the way
// ends the render with the reason ("window not found", "app is quitting", "app was released").
async::Task<design_core::Result<Rendered, std::string>> render(RenderSource source,
                                                               std::optional<design_core::NodeId> node, float scale,
                                                               bool alone);

// The frame `window` shows now, as Qt renders the widget tree (the offscreen platform included), read
// back as straight RGBA.
design_core::Result<RgbaImage, std::string> render_image(QWidget& window);

}  // namespace olvik::exports
