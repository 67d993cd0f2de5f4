#pragma once
// The per-document cache of rendered effects (filtered, blended, clipped and rotated nodes shown as
// images): the cached entries by node, the requests waiting to be rendered, and the images retired
// from the cache that the window must release. The editor creates it empty and keeps it in line with
// the document; the renderer fills it. UI thread only.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "images/render_image.h"

namespace olvik::effects {

// What an effect image was rendered from; a changed key means a new render.
struct EffectKey {
    std::uint64_t value = 0;
    bool operator==(const EffectKey&) const = default;
};

struct Entry {
    std::optional<images::SharedImage> image;
    EffectKey key;
};

class EffectStore {
  public:
    // Drops the entries and requests of nodes the document no longer holds; their images retire.
    void prune(const design_core::Document& document);
    // Removes every entry, retiring its image.
    void retire_all();
    // Retires the image of every entry and keeps the entries, so the window drops its textures.
    void retire_atlas();
    std::vector<images::SharedImage> take_retired() { return std::exchange(retired, {}); }

    std::vector<std::pair<design_core::NodeId, EffectKey>> pending;
    std::vector<images::SharedImage> retired;
    std::unordered_map<design_core::NodeId, Entry> entries;
};

}  // namespace olvik::effects
