#pragma once
// Which nodes are painted from an effect image instead of directly, the opacity such an image carries,
// and the content hash that tells whether a held image still shows the node. The painter applies the
// tests while it paints; a preparation applies them to whole subtrees and must build identical keys, so
// both key functions hash the same inputs in the same order.

#include <cstdint>
#include <string_view>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::effects {

// What the keys read of the document's image store: whether a picture source is decoded and ready,
// whether a `data-shader` node's current shader frame is held, and (painting only) the mark that a
// source was met by this paint, so that an effect node asks for the pictures inside it.
class ImageReadiness {
  public:
    virtual ~ImageReadiness() = default;
    virtual bool ready(std::string_view source) const = 0;
    virtual bool shader_frame_ready(design_core::NodeId node) const = 0;
    virtual void mark_used(std::string_view source) = 0;
};

// Filters, a clip path, a blend mode, a backdrop filter, a transform other than a positive uniform scale
// with translation, or a blurred text shadow.
bool needs_effects(const design_core::LayoutEngine& layout, design_core::NodeId node);

// Whether an ancestor's rounded clip cuts what the node paints in a way rectangular masks with corner
// radii cannot reproduce.
bool needs_round_mask(const design_core::Document& document, const design_core::LayoutEngine& layout,
                      design_core::NodeId node);

// A node of opacity below 1 whose painted parts overlap: its own paint and its descendants', or two of its
// descendants'. Such a node is composited as one group (CSS Color 4 §4.2, Compositing 1 §3); without an
// overlap, multiplying the opacity down to each part gives the same pixels.
bool group_opacity(const design_core::Document& document, const design_core::LayoutEngine& layout,
                   design_core::NodeId node);

// Any of the four tests, the translucency one at `opacity`.
bool needs_effect_image(const design_core::Document& document, const design_core::LayoutEngine& layout,
                        design_core::NodeId node, float opacity);

// The opacity the node's ancestors hand down: their product, restarting at 1 below every ancestor that is
// itself shown through an effect image (which carries its own opacity).
float inherited_opacity(const design_core::Document& document, const design_core::LayoutEngine& layout,
                        design_core::NodeId node);

// SipHash-1-3 under zero keys of everything that changes the node's pixels. Reads only.
std::uint64_t content_key(const design_core::Document& document, const design_core::LayoutEngine& layout,
                          const ImageReadiness& images, design_core::NodeId node);
// The same value; it also marks every picture source it meets as used by this paint.
std::uint64_t paint_content_key(const design_core::Document& document, const design_core::LayoutEngine& layout,
                                ImageReadiness& images, design_core::NodeId node);

}  // namespace olvik::effects
