#pragma once
// The painter of one pass over a laid-out document: one for every canvas frame and every offscreen
// snapshot. `paint_node` walks a node's subtree in paint order, skips what cannot be seen, applies
// opacity, simple transforms and clip rectangles, and paints each visible node's box, its children and
// its outline into the scene. Document geometry is in canvas units; a point p lands at
// origin + offset + p × zoom in the scene's window units.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "app/effects/keys.h"
#include "app/effects/store.h"
#include "app/paint/lists.h"
#include "app/paint/scene.h"
#include "app/paint/text.h"
#include "design-core/color/color.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-core/layout/paint_order.h"
#include "design-core/layout/place.h"
#include "design-core/style/style.h"

namespace design_core {
struct BoxPaint;
struct BgImage;
}  // namespace design_core
namespace olvik::images {
class ImageStore;
class ShaderStore;
}

namespace olvik::paint {

using design_core::Color;
using design_core::LayoutBox;
using design_core::NodeId;

struct Ring;

class Painter {
public:
    // Snapshot renders of one node for its effect: painted without its own opacity, transform and effect
    // image, which the effect pipeline applies to the result.
    std::optional<NodeId> effect_root;
    // Snapshot renders that want only the glyphs of one text node.
    std::optional<NodeId> glyphs_only;
    const design_core::Document& document;
    const design_core::LayoutEngine& layout;
    Scene& scene;
    // Pictures, shadow images and gradient textures; without a store, image layers, gradients and the
    // shadows that need a picture are not painted.
    images::ImageStore* images = nullptr;
    // The store that gives shader fills their frames; none: the image store's own.
    images::ShaderStore* shaders = nullptr;
    // The document's effect images; none: effect images are never used and every node is painted directly.
    effects::EffectStore* effects = nullptr;
    bool snapshot = false;  // an offscreen snapshot is painting (exports find exact images as plain hits)
    Point origin;   // window position of the painted area's top left
    Rect viewport;  // the visible part of the document, for culling
    Point offset;   // camera offset, window units
    float zoom = 1;
    float device_scale = 1;
    bool moving = false;  // the zoom changed within the last 180 ms
    // Vectors without their texture are wanted from the store and rendered elsewhere, a stand-in shown
    // meanwhile, instead of being rendered while painting.
    bool defer_vectors = false;
    // Where long lists' bounds are kept between frames; none: each frame looks their entries' boxes up.
    ListBounds* lists = nullptr;
    bool glyphs_done = false;

    Painter(const design_core::Document& document, const design_core::LayoutEngine& layout, Scene& scene)
        : document(document), layout(layout), scene(scene) {}

    // Paints the node and its subtree; missing nodes and nodes that cannot be painted are skipped.
    void paint_node(NodeId node, float inherited_opacity);

    // How a rounded rectangle of the node is seen inside its ancestors' rounded clip.
    std::pair<Rect, std::array<float, 4>> shown(const LayoutBox& box, Rect rect, std::array<float, 4> radii) const;

    // The parts of a box's painting: all of it, or its backgrounds, shadows and border apart from its
    // content (text, pictures, vectors, markers), which an in-flow block paints later (CSS 2.2 Appendix E).
    enum class BoxPart : std::uint8_t { Whole, Background, Content };
    // Box painting: everything a node draws below its children, and its outline above them.
    void paint_box(NodeId node, const LayoutBox& box, float opacity, BoxPart part = BoxPart::Whole);
    void paint_outline(NodeId node, const LayoutBox& box, float opacity);
    void paint_shader(NodeId node, const LayoutBox& box, const std::array<float, 4>& radii, float opacity);
    // One background layer (the first of the list is on top); `radii` are the shown border radii.
    void paint_bg_layer(NodeId node, const LayoutBox& box, std::size_t index, const design_core::BgImage& layer,
                        std::uint64_t layout_revision, float opacity, const std::array<float, 4>& radii);
    // Outer shadows below the background colour, inset shadows above the background layers.
    void paint_outer_shadows(const LayoutBox& box, const design_core::BoxPaint& paint, float opacity,
                             const std::array<float, 4>& radii, bool text_clip, Rect colour_rect);
    void paint_inset_shadows(const LayoutBox& box, const design_core::BoxPaint& paint, float opacity,
                             const std::array<float, 4>& radii);
    // What the node shows in its content box: an image by object-fit, a vector raster, shape markers.
    void paint_content(NodeId node, const LayoutBox& box, const std::array<float, 4>& radii, const Color& color,
                       design_core::ObjectFit fit, float opacity);
    void paint_vector(NodeId node, const design_core::Node& element, const std::string& markup, Rect content_box,
                      const Color& color, float opacity);
    void paint_triangles(std::span<const Point> triangles, const Color& color, float opacity);
    // The laid-out text of a text box, its glyphs coloured by `fill` where given.
    void paint_text(const design_core::TextBox& text, const std::optional<TextFill>& fill, float opacity);
    // The gradient of "background-clip: text" over the node's padding box; none without one.
    std::optional<TextFill> text_fill(NodeId node, const LayoutBox& box) const;
    // The bare glyphs of a text node, under its clips, at opacity 1 (a text shadow's snapshot).
    void paint_glyphs(NodeId node, const LayoutBox& box);
    void paint_ring(const Ring& ring, const std::array<design_core::BorderStyle, 4>& styles,
                    const std::array<Color, 4>& colors, const std::array<float, 4>& radii, float opacity);

    // Document geometry in window units.
    Point to_window(Point p) const { return Point{origin.x + offset.x + p.x * zoom, origin.y + offset.y + p.y * zoom}; }
    Rect to_window(Rect r) const {
        Point p = to_window(Point{r.x, r.y});
        return Rect{p.x, p.y, r.w * zoom, r.h * zoom};
    }
    float px() const { return zoom * device_scale; }
    // A painted box's rectangle (document units) with its edges on whole device pixels of the picture
    // being painted (whole CSS pixels of the document under one device pixel per CSS pixel), as browsers
    // snap boxes: the left and top edges rounded, the right and bottom edges rounded on their own; in a
    // snapshot, a kept tile and a direct paint of the window alike.
    Rect snapped(Rect r) const;
    // The window rectangle the box's clip masks it by, snapped; none without a clip. In the render of a
    // transformed effect node, the clip it and its descendants inherit from above it is left to the
    // image's painting, which clips after the transform.
    std::optional<Rect> clip_mask(const LayoutBox& box) const;
    // The box with its border box snapped, without its text and marker: what its backgrounds, shadows,
    // border and outline are painted around. Given its paint, a box whose border is centred on its edges
    // grows by the half of each width the layout gave it, and takes the whole widths.
    LayoutBox painted_box(const LayoutBox& box, const design_core::BoxPaint* paint = nullptr) const;

private:
    // The node `paint_node` is painting, with its node and computed style: its box painting asks for them
    // again, and the document and the layout do not change while a pass paints.
    struct Current {
        NodeId id;
        const design_core::Node* node = nullptr;
        const design_core::Computed* computed = nullptr;
    };
    std::optional<Current> current_;
    const design_core::Node* node_of(NodeId id) const {
        return current_ && current_->id == id ? current_->node : document.get(id);
    }
    const design_core::Computed* computed_of(NodeId id) const {
        return current_ && current_->id == id ? current_->computed : layout.computed(id);
    }

    // `paint_node` for a node of the paint list of `lister` (none: the node a pass starts at).
    void paint_listed(NodeId node, float inherited_opacity, std::optional<NodeId> lister);
    // The node's box and paint list in the order of CSS 2.2 Appendix E: its box, the negative z-indexes,
    // the in-flow blocks' backgrounds, the floats, its content and the in-flow blocks' content, the
    // positioned boxes and positive z-indexes.
    // `kept_list`: the list is the one the layout keeps for the node (not made for this pass).
    void paint_list(NodeId node, const LayoutBox& box, bool visible, const std::optional<Rect>& mask,
                    std::span<const NodeId> list, bool kept_list, float opacity);
    // One phase of an in-flow child of `parent` and of its in-flow subtree; a child that paints whole
    // (inline-level, a flex or grid item, or shown through an effect image) paints in one of them.
    void paint_flow(NodeId node, NodeId parent, const design_core::Computed* parent_computed, float opacity,
                    design_core::FlowPhase phase);

    enum class EffectOutcome : std::uint8_t { Shown, Direct };
    // Steps 9.1 to 9.3: the node's key, its held image, the image under the node's clip mask. `Direct` when
    // the key is known to give no image and none is held.
    EffectOutcome paint_effect_image(NodeId node, const LayoutBox& box, float opacity);
};

// Whether the node's backgrounds are clipped to its text ("background-clip: text").
bool clips_to_text(const design_core::Declarations& declarations);

// The toolkit's colour of an RGBA colour, alpha multiplied by `opacity`.
Hsla hsla(const Color& color, float opacity);

// The part of `a` inside `b`: the larger left and top, the smaller right and bottom, width and height at
// least 0.
Rect intersect(Rect a, Rect b);
// `r` less the widths `by` (top, right, bottom, left) on its sides, width and height at least 0.
Rect inset(Rect r, const std::array<float, 4>& by);

}  // namespace olvik::paint
