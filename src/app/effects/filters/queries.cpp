/*
 * Walks a node's computed style, declared style and laid-out text to tell whether it shows a
 * picture or colour emoji while translucent, and which text shadows it has when blur is involved.
 * Missing layout data yields false or an empty list, not an error.
 */
#include <algorithm>

#include "app/effects/filters/filters.h"

namespace olvik::effects {

bool translucent_image(const design_core::Document& document, const design_core::LayoutEngine& layout,
                       design_core::NodeId id, float opacity) {
    // The opacity with the node's own: a nearly opaque node is not translucent.
    const design_core::Computed* computed = layout.computed(id);
    // The caller's opacity multiplies with the node's: 0.8 passed in and 0.5 computed test as 0.4.
    if (computed != nullptr) opacity *= computed->paint.opacity;
    if (opacity >= 0.999f) return false;
    // Pictures.
    const design_core::Node* node = document.get(id);
    if (node == nullptr) return false;
    if (node->kind() == design_core::NodeKind::Image) return true;
    auto is_url = [](const design_core::BgImage& layer) {
        return std::holds_alternative<design_core::BgImage::Url>(layer.layer);
    };
    // Declared layers are consulted only without a computed style, so a computed style with no url
    // layer is final.
    if (computed != nullptr) {
        if (std::any_of(computed->paint.background_images.begin(), computed->paint.background_images.end(), is_url)) {
            return true;
        }
    } else if (const design_core::BgImages* layers = node->style.background_image()) {
        if (std::any_of(layers->layers.begin(), layers->layers.end(), is_url)) return true;
    }
    // Colour emoji.
    const design_core::LayoutBox* box = layout.get(id);
    if (box == nullptr || !box->text || !box->text->layout) return false;
    for (const auto& shaped : box->text->layout->shaped) {
        // Entries may be null and must be skipped before their glyphs are read.
        if (!shaped) continue;
        for (const design_core::PlacedGlyph& glyph : shaped->glyphs) {
            if (glyph.emoji) return true;
        }
    }
    // Anything else is opaque.
    return false;
}

std::vector<design_core::Shadow> blurred_text_shadows(const design_core::LayoutEngine& layout,
                                                      design_core::NodeId id) {
    const design_core::LayoutBox* box = layout.get(id);
    if (box == nullptr || !box->text || !box->text->style) return {};
    const std::vector<design_core::Shadow>& shadows = box->text->style->text_extras().text_shadows;
    // One blurred shadow selects the whole list, sharp ones included and order kept: blurs 0 and 4
    // return both, 0 and 0 return none.
    bool blurred = std::any_of(shadows.begin(), shadows.end(), [](const auto& s) { return s.blur > 0; });
    return blurred ? shadows : std::vector<design_core::Shadow>{};
}

}  // namespace olvik::effects
