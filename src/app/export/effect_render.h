#pragma once
// One effect image made: the node read on the UI thread, its offscreen renders (the node alone, its bare
// glyphs for text shadows, what lies behind it for backdrops and blend modes), the effect stage on the
// background pool, and the result finished into the store. It stands with the exports because the
// offscreen renders are the export snapshot's.

#include <optional>

#include "app/async/task.h"
#include "app/async/task_target.h"
#include "app/effects/keys.h"
#include "app/effects/store.h"
#include "images/shader_store.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::images {
class ImageStore;
}
namespace olvik::text {
class TextSystem;
}

namespace olvik::effects {

// What the effect pipeline reads and writes of one open design. The caller keeps the layout current.
// Without `reach`, the caller keeps all four alive until the tasks that use them end; with it, the tasks
// ask it after every wait and touch none of them once the design's editor is released.
struct EffectContext {
    const design_core::Document& document;
    const design_core::LayoutEngine& layout;
    EffectStore& store;
    ImageReadiness* images = nullptr;
    images::ShaderStore* shaders = nullptr;   // the design's shader fills; none: effect images show none
    const text::TextSystem* fonts = nullptr;  // the text system that shaped the text, for glyphs
    // The canvas's picture store. Renders that are not exact paint with it: its pictures and vector textures
    // as they stand, a vector without its texture left to the store's vector jobs and shown by its stand-in
    // meanwhile. None (exports): each render loads its pictures and draws every vector before it ends.
    images::ImageStore* image_store = nullptr;
    async::Reach reach;

    EffectContext(const design_core::Document& document, const design_core::LayoutEngine& layout, EffectStore& store,
                  ImageReadiness* images = nullptr)
        : document(document), layout(layout), store(store), images(images) {}
};

// Renders the request (node, key) and finishes it in the store: with the image, without one after a failure
// (reported as "effect layer {}: {}" on the error stream) or when the design cannot be reached at the read,
// or not at all when the store no longer asks for it or the editor was released meanwhile.
// `scale`: the pixel scale asked for; none renders at the scale of the key's quality level, 1.25^level.
async::Task<async::Done> render_one(EffectContext context, design_core::NodeId node, EffectKey key, bool exact,
                                    std::optional<float> scale = std::nullopt);

}  // namespace olvik::effects
