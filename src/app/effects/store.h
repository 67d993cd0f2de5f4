#pragma once
// The per-document cache of effect images: nodes whose filters, blend modes, clip paths, transforms,
// rounded clips or translucency the scene cannot compose are rendered offscreen, and the painter draws the
// held image in place of the subtree. One image per node, tagged with the key it was rendered for; while a
// newer image renders, the held one is shown whatever its key. The store is passive: painting looks images
// up and records requests, the canvas's effect task takes them, renders finish into the store. Replaced
// and evicted images become retirement handles for the window. UI thread only.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/effects/image.h"
#include "design-core/base/geometry.h"
#include "design-core/document/document.h"

namespace olvik::effects {

using design_core::NodeId;

// What an effect image was rendered for; all three fields must match.
struct EffectKey {
    std::uint64_t content = 0;  // hash of everything that changes the node's pixels
    std::int32_t quality = 0;   // quality level of the render scale
    std::uint16_t opacity = 0;  // effective opacity in thousandths

    bool operator==(const EffectKey&) const = default;
};

// ⌈ln(max(s, 0.02)) ÷ ln 1.25 − 0.0001⌉, saturating; NaN gives 0. Levels step by 25 % in scale, and
// an exact power 1.25ⁿ gives level n.
std::int32_t quality_level(float scale);
// The scale a level stands for: 1.25^level.
float level_scale(std::int32_t level);
// Opacity × 1000 rounded (halves away from zero), clamped to 0..65535.
std::uint16_t opacity_thousandths(float opacity);

// A held image and the document rectangle it covers.
struct EffectImage {
    SharedImage image;
    design_core::Rect rect;
    // Painted while vectors inside were still rendering, with their stand-ins: made again once one lands.
    bool stand_ins = false;

    // The bytes of its pixel buffers.
    std::size_t bytes() const;
};

struct Entry {
    std::optional<EffectKey> requested;  // asked for and not yet landed
    std::optional<EffectKey> failed;     // the last key whose render gave no image
    EffectKey image_key;                 // what the held image was rendered for
    std::optional<EffectImage> image;
    std::uint64_t last_used = 0;  // `tick` at the latest lookup, or at creation
    bool exact = false;           // the held image came from an exact (export) preparation
    bool requested_exact = false;
    bool oversized = false;  // asked for because the canvas met an exact image over the threshold
    bool renew = false;      // the held image's stand-ins may have landed: it is made again under its key

  private:
    friend class EffectStore;
    // The recency list, in `last_used` order: every lookup moves its entry to the end.
    Entry* older = nullptr;
    Entry* newer = nullptr;
};

class EffectStore {
  public:
    static constexpr std::size_t memory_budget = 134'217'728;     // 128 MiB of held pixels after a finish
    static constexpr std::size_t oversized_threshold = 16'777'216;  // 16 MiB

    EffectStore() = default;
    EffectStore(const EffectStore&) = delete;
    EffectStore& operator=(const EffectStore&) = delete;

    // The image held for the node, whatever key it was rendered for; records a request when what is held
    // does not match `key`. `snapshot`: an offscreen snapshot is painting.
    std::optional<EffectImage> lookup_with_quality(NodeId node, const EffectKey& key, bool snapshot);
    // A render ended: `result` lands when it is still what the node's request asked for.
    void finish_with_quality(NodeId node, const EffectKey& key, std::optional<EffectImage> result, bool exact);
    // A preparation's request: the entry made if needed, `requested` = key.
    void register_request(NodeId node, const EffectKey& key, bool exact);

    // Forgets nodes no longer in the document.
    void prune(const design_core::Document& document);
    // Empties the store; every held image is retired.
    void retire_all();
    // A retirement handle for every held image, keeping the images (the window's atlas was rebuilt).
    void retire_atlas();

    // A vector landed: every held image painted with stand-ins is asked for again under its own key.
    void renew_stand_ins();

    std::vector<std::pair<NodeId, EffectKey>> take_pending() { return std::exchange(pending, {}); }
    std::vector<SharedImage> take_retired() { return std::exchange(retired, {}); }

    // Whether `key` is known to give no image for the node while no image is held: painting then shows the
    // node directly, without the effects it cannot render.
    bool failed_without_image(NodeId node, const EffectKey& key) const;
    const Entry* entry(NodeId node) const;
    std::size_t held_bytes() const { return held_bytes_; }
    std::size_t size() const { return entries_.size(); }

    std::vector<std::pair<NodeId, EffectKey>> pending;  // at most one per node, newest last
    std::vector<SharedImage> retired;
    std::uint64_t tick = 0;
    // Grows whenever an image lands or images are dropped: what was painted with the store may differ.
    std::uint64_t generation = 0;
    bool effects_running = false;  // the canvas's effect task is running; pending requests wait

  private:
    Entry& entry_for(NodeId node, const EffectKey& key);
    void erase(std::unordered_map<NodeId, Entry>::iterator it);
    void link_newest(Entry& entry);
    void unlink(Entry& entry);
    void retire(Entry& entry);
    void hold(Entry& entry, EffectImage image);
    void trim(const Entry& finished);

    std::unordered_map<NodeId, Entry> entries_;
    Entry* oldest_ = nullptr;
    Entry* newest_ = nullptr;
    std::size_t held_bytes_ = 0;
};

}  // namespace olvik::effects
