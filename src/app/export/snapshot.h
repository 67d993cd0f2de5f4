#pragma once
// Offscreen rendering: a rectangle of a design, or one node of it, painted by the canvas's own painter
// into a transparent picture and read back with straight alpha. Nothing is shown and nothing of the
// document changes. (`export` is a C++ keyword: the namespace is `exports`.)

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/async/task.h"
#include "app/effects/keys.h"
#include "app/effects/store.h"
#include "app/images/compare.h"
#include "app/paint/scene.h"
#include "app/text/text_system.h"
#include "design-core/base/geometry.h"
#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::images {
class ImageStore;
class ShaderStore;
}
namespace olvik::paint {
class SceneCache;
}

namespace olvik::exports {

// What a snapshot paints: a document and its layout, brought up to date by the caller.
// Without an image store the snapshot uses one of its own, which loads the pictures a first paint asks
// for (embedded bytes, data: URLs and files; never the network) and paints again.
struct SnapshotSource {
    const design_core::Document& document;
    const design_core::LayoutEngine& layout;
    images::ImageStore* images = nullptr;
    paint::SceneCache* cache = nullptr;  // what the scene keeps between renders
    effects::EffectStore* effects = nullptr;  // the design's effect images; none: every node is painted directly
    const text::TextSystem* fonts = nullptr;  // the text system that shaped the text; none: no glyphs are drawn
    images::ShaderStore* shaders = nullptr;   // the design's shader fills; none: those of `images`
};

struct SnapshotOptions {
    std::optional<design_core::NodeId> node;     // only this node and its subtree; else the current page
    std::optional<design_core::NodeId> stop_at;  // painting ends at this node (its glyphs with `isolate`)
    design_core::Rect region;                    // canvas coordinates, CSS pixels
    float scale = 1;                             // device pixels per CSS pixel of the result
    bool isolate = false;                        // the node alone, without what its effect applies
    // Vectors without their texture in the source's store are wanted from it and shown by a stand-in,
    // instead of being drawn now (only with a store of the caller's).
    bool defer_vectors = false;
};

// What painting the region records, rasterised later on any thread: the painter's primitives in order
// with their content masks, the faces of the glyphs among them (gathered from the text system while
// recording) and the picture's size in device pixels.
struct RecordedRegion {
    paint::RecordingScene scene;
    std::unordered_map<std::uint32_t, text::FaceSource> faces;
    int width = 0, height = 0;
    float window_scale = 1;
    float css_scale = 1;  // device pixels per CSS pixel
};

// Paints `options.region` into a recording; reads the document, the layout and the stores, so it runs on
// the UI thread.
design_core::Result<RecordedRegion, std::string> record_region(const SnapshotSource& source,
                                                              const SnapshotOptions& options, float window_scale = 1);

// The recording rasterised and read back as straight RGBA; touches nothing but the recording (and `cache`,
// when given), so it may run on the background executor.
design_core::Result<RgbaImage, std::string> rasterize(const RecordedRegion& recorded,
                                                      paint::SceneCache* cache = nullptr);

// The picture of `options.region` at `options.scale`: max(⌈extent × scale ÷ window_scale⌉, 1) logical
// pixels each way, times `window_scale` device pixels.
design_core::Result<RgbaImage, std::string> render_region(const SnapshotSource& source, const SnapshotOptions& options,
                                                          float window_scale = 1);

// Loads every source the store's painting asked for, now: from held bytes, data: URLs or files (at most
// 256 MiB); web addresses fail. Gives whether any source was loaded.
bool load_wanted_images(images::ImageStore& store);

// How long a snapshot awaits one shader fill's frame.
inline constexpr std::chrono::seconds shader_reply_limit{60};

// Before a snapshot of a design with a store: one paint gathers a reply job per shader fill, at the
// animation time the store holds (the caller holds it from before this until after its own paint), and
// the task awaits the replies and files them, so that the snapshot's paint finds each frame current.
// A fill whose frame is not back within the limit is left out.
async::Task<async::Done> await_shader_frames(const SnapshotSource& source, const SnapshotOptions& options,
                                             float window_scale = 1);

// Premultiplied to straight alpha in place: c × 255 / a, rounded, at most 255; alpha 0 and 255 unchanged.
void unpremultiply(RgbaImage& image);

}  // namespace olvik::exports
