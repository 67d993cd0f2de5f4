#include "app/effects/store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace olvik::effects {

std::int32_t quality_level(float scale) {
    double s = std::max(double(scale), 0.02);
    if (std::isnan(scale)) return 0;
    double level = std::ceil(std::log(s) / std::log(1.25) - 0.0001);
    if (level >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(level);
}

float level_scale(std::int32_t level) { return float(std::pow(1.25, double(level))); }

std::uint16_t opacity_thousandths(float opacity) {
    double v = std::round(double(opacity) * 1000);  // halves away from zero
    if (std::isnan(v)) return 0;
    return std::uint16_t(std::clamp(v, 0.0, 65535.0));
}

std::size_t EffectImage::bytes() const {
    std::size_t total = 0;
    if (image) {
        for (const Frame& frame : image->frames) total += frame.bgra.size();
    }
    return total;
}

Entry& EffectStore::entry_for(NodeId node, const EffectKey& key) {
    auto [it, inserted] = entries_.try_emplace(node);
    if (inserted) {
        it->second.image_key = key;
        it->second.last_used = tick;
        link_newest(it->second);
    }
    return it->second;
}

void EffectStore::link_newest(Entry& entry) {
    entry.older = newest_;
    entry.newer = nullptr;
    if (newest_ != nullptr) newest_->newer = &entry;
    newest_ = &entry;
    if (oldest_ == nullptr) oldest_ = &entry;
}

void EffectStore::unlink(Entry& entry) {
    (entry.older != nullptr ? entry.older->newer : oldest_) = entry.newer;
    (entry.newer != nullptr ? entry.newer->older : newest_) = entry.older;
    entry.older = entry.newer = nullptr;
}

void EffectStore::retire(Entry& entry) {
    if (!entry.image) return;
    held_bytes_ -= std::min(held_bytes_, entry.image->bytes());
    if (entry.image->image) retired.push_back(retirement_handle(*entry.image->image));
    entry.image.reset();
}

void EffectStore::hold(Entry& entry, EffectImage image) {
    retire(entry);
    held_bytes_ += image.bytes();
    entry.image = std::move(image);
}

void EffectStore::erase(std::unordered_map<NodeId, Entry>::iterator it) {
    retire(it->second);
    unlink(it->second);
    entries_.erase(it);
}

std::optional<EffectImage> EffectStore::lookup_with_quality(NodeId node, const EffectKey& key, bool snapshot) {
    // The node's entry, made when new, becomes the most recently used.
    ++tick;
    Entry& e = entry_for(node, key);
    e.last_used = tick;
    if (e.newer != nullptr) {
        unlink(e);
        link_newest(e);
    }
    // An exact export-sized image is replaced by a canvas-quality one when the canvas meets it.
    bool oversized = !snapshot && e.exact && e.image_key == key && e.failed != key && e.image &&
                     e.image->bytes() > oversized_threshold;
    // A hit.
    if (e.image && e.image_key == key && !oversized) return e.image;
    // Known to fail, or already asked for.
    if ((e.failed == key && !oversized) || e.requested == key) return e.image;
    // Record the request, newest last, one per node.
    e.requested = key;
    e.requested_exact = false;
    e.oversized = oversized;
    std::erase_if(pending, [&](const auto& item) { return item.first == node; });
    pending.emplace_back(node, key);
    return e.image;
}

void EffectStore::finish_with_quality(NodeId node, const EffectKey& key, std::optional<EffectImage> result,
                                      bool exact) {
    ++generation;
    // A node no longer held takes no result.
    auto it = entries_.find(node);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    // The request changed meanwhile: this result is stale.
    if (e.requested && (*e.requested != key || e.requested_exact != exact)) return;
    // An exact image of the same key is preferred to a canvas render.
    if (e.image_key == key && !exact && e.exact && e.image && !e.oversized) return;
    // The request is answered.
    if (e.requested == key) e.requested.reset();
    e.renew = false;
    if (result && result->image) {
        // A picture is held under its key, replacing the one before.
        e.image_key = key;
        e.failed.reset();
        e.exact = exact;
        e.oversized = false;
        hold(e, std::move(*result));
    } else if (!(e.image_key == key && e.image && !e.oversized)) {
        // A failure is remembered for its key, unless a good picture of that key is held.
        e.failed = key;
        e.oversized = false;
    }
    // Held pictures over the budget go, oldest first.
    trim(e);
}

void EffectStore::trim(const Entry& finished) {
    // The recency list is in `last_used` order, so one walk from the oldest entry evicts in order.
    Entry* candidate = oldest_;
    while (held_bytes_ > memory_budget && candidate != nullptr) {
        Entry* next = candidate->newer;
        if (candidate != &finished && candidate->image) retire(*candidate);
        candidate = next;
    }
}

void EffectStore::register_request(NodeId node, const EffectKey& key, bool exact) {
    ++tick;
    Entry& e = entry_for(node, key);
    e.requested = key;
    e.requested_exact = exact;
}

void EffectStore::renew_stand_ins() {
    for (auto& [node, e] : entries_) {
        // An image asked for already is on its way.
        if (!e.image || !e.image->stand_ins || e.requested) continue;
        e.renew = true;
        e.requested = e.image_key;
        e.requested_exact = false;
        std::erase_if(pending, [&](const auto& item) { return item.first == node; });
        pending.emplace_back(node, e.image_key);
    }
}

void EffectStore::prune(const design_core::Document& document) {
    ++generation;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (document.get(it->first) == nullptr) erase(it);
        it = next;
    }
    std::erase_if(pending, [&](const auto& item) { return document.get(item.first) == nullptr; });
}

void EffectStore::retire_all() {
    ++generation;
    for (auto& [node, e] : entries_) retire(e);
    entries_.clear();
    oldest_ = newest_ = nullptr;
    held_bytes_ = 0;
    pending.clear();
}

void EffectStore::retire_atlas() {
    for (auto& [node, e] : entries_) {
        if (e.image && e.image->image) retired.push_back(retirement_handle(*e.image->image));
    }
}

bool EffectStore::failed_without_image(NodeId node, const EffectKey& key) const {
    auto it = entries_.find(node);
    return it != entries_.end() && it->second.failed == key && !it->second.image;
}

const Entry* EffectStore::entry(NodeId node) const {
    auto it = entries_.find(node);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace olvik::effects
