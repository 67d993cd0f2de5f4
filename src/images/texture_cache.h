#pragma once
// Rendered images under a content key, bounded by a byte budget and 4096 entries, evicting the least
// recently used entries that the current frame did not draw. Entries can be tied to the nodes that draw
// them ("owners"), so they go as soon as no live node lists them. An image leaving the cache becomes a
// retirement handle in `retired`, for the window to release its texture. UI thread only.
//
// Entries are also indexed by `last_use`, so one trim that evicts many entries walks them in order once
// (O(n log n)) instead of scanning the whole cache for every eviction.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "images/render_image.h"

namespace olvik::images {

inline constexpr std::size_t max_cache_entries = 4096;

// A texture of some content at a pixel size.
struct TextureKey {
    std::uint64_t hash = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const TextureKey&) const = default;
};

// The node that draws entries, and which of its uses (a background layer's index, or 0).
struct OwnerKey {
    std::uint64_t node = 0;
    std::uint64_t use = 0;
    bool operator==(const OwnerKey&) const = default;
};

struct TextureKeyHash {
    std::size_t operator()(const TextureKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.hash ^
                                          (std::uint64_t(k.width) << 32 | k.height) * 0x9E3779B97F4A7C15ull);
    }
    std::size_t operator()(std::uint64_t k) const noexcept { return std::hash<std::uint64_t>{}(k); }
    std::size_t operator()(const OwnerKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.node * 0x9E3779B97F4A7C15ull ^ k.use);
    }
};

// The byte size of an image: its frames' pixel buffers.
inline std::uint64_t image_bytes(const RenderImage& image) {
    std::uint64_t total = 0;
    for (const Frame& frame : image.frames) total += frame.bgra.size();
    return total;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}
inline std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

template <typename K>
class TextureCache {
  public:
    struct Entry {
        SharedImage image;
        std::uint64_t bytes = 0;
        std::uint64_t last_use = 0;
        std::uint64_t last_frame = 0;
    };
    struct Owner {
        std::vector<K> keys;
        std::uint64_t stamp = 0;
    };

    explicit TextureCache(std::uint64_t budget) : budget_(budget) {}

    // The cached image, stamped as used in this frame.
    SharedImage get(const K& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) return nullptr;
        touch(found->first, found->second);
        return found->second.image;
    }

    // Records that `owner` draws `key`; an owner whose stamp changed first lets go of its other keys.
    void own(OwnerKey owner, std::uint64_t stamp, const K& key) {
        auto found = owners_.find(owner);
        if (found != owners_.end() && found->second.stamp != stamp) {
            std::vector<K> old = std::move(found->second.keys);
            owners_.erase(found);
            for (const K& listed : old) {
                if (!(listed == key) && !listed_by_any_owner(listed)) remove(listed);
            }
            found = owners_.end();
        }
        if (found == owners_.end()) found = owners_.emplace(owner, Owner{{}, stamp}).first;
        auto& keys = found->second.keys;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }

    void insert(const K& key, SharedImage image) {
        remove(key);
        ++clock_;
        Entry entry{image, image_bytes(*image), clock_, frame_};
        bytes_ = saturating_add(bytes_, entry.bytes);
        by_use_.emplace(entry.last_use, key);
        entries_.emplace(key, std::move(entry));
        trim(frame_ == 0 ? 0 : frame_ - 1);
    }

    void remove(const K& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) return;
        bytes_ = saturating_sub(bytes_, found->second.bytes);
        retired_.push_back(retirement_handle(*found->second.image));
        by_use_.erase(found->second.last_use);
        entries_.erase(found);
        for (auto& [owner, record] : owners_) std::erase(record.keys, key);
    }

    // Evicts, least recently used first, entries last drawn before `threshold` until the cache is within
    // its budget and entry count; entries drawn since stay even when that leaves it over.
    void trim(std::uint64_t threshold) {
        for (auto next = by_use_.begin(); next != by_use_.end() && over_limits();) {
            const K key = next->second;
            ++next;  // `remove` drops this index entry; the next one stays valid
            if (entries_.at(key).last_frame < threshold) remove(key);
        }
    }

    // Drops the owners of nodes that are gone, and the entries only they listed.
    void prune(const std::unordered_set<std::uint64_t>& live_nodes) {
        prune_if([&](std::uint64_t node) { return live_nodes.contains(node); });
    }
    // The same, asking `live(node)` of each owner's node: a cost in what the cache holds.
    template <typename Live>
    void prune_if(const Live& live) {
        std::vector<K> released;
        for (auto owner = owners_.begin(); owner != owners_.end();) {
            if (live(owner->first.node)) {
                ++owner;
                continue;
            }
            released.insert(released.end(), owner->second.keys.begin(), owner->second.keys.end());
            owner = owners_.erase(owner);
        }
        for (const K& key : released) {
            if (!listed_by_any_owner(key)) remove(key);
        }
    }

    void clear() {
        for (const auto& [key, entry] : entries_) retired_.push_back(retirement_handle(*entry.image));
        entries_.clear();
        by_use_.clear();
        owners_.clear();
        bytes_ = 0;
    }

    // Retirement handles for every image, which stays cached.
    void retire_atlas() {
        for (const auto& [key, entry] : entries_) retired_.push_back(retirement_handle(*entry.image));
    }

    std::vector<SharedImage> take_retired() { return std::exchange(retired_, {}); }

    void advance_frame() { ++frame_; }
    std::uint64_t frame() const { return frame_; }
    std::uint64_t clock() const { return clock_; }
    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t budget() const { return budget_; }
    std::size_t size() const { return entries_.size(); }
    bool contains(const K& key) const { return entries_.contains(key); }
    const Entry* entry(const K& key) const {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }
    const Owner* owner(OwnerKey key) const {
        auto found = owners_.find(key);
        return found == owners_.end() ? nullptr : &found->second;
    }
    std::size_t retired_count() const { return retired_.size(); }

  private:
    bool over_limits() const {
        return !entries_.empty() && (bytes_ > budget_ || entries_.size() > max_cache_entries);
    }

    bool listed_by_any_owner(const K& key) const {
        for (const auto& [owner, record] : owners_) {
            if (std::find(record.keys.begin(), record.keys.end(), key) != record.keys.end()) return true;
        }
        return false;
    }

    void touch(const K& key, Entry& entry) {
        ++clock_;
        // The index node moves to its new place without a new allocation.
        auto node = by_use_.extract(entry.last_use);
        node.key() = clock_;
        by_use_.insert(std::move(node));
        entry.last_use = clock_;
        entry.last_frame = frame_;
        (void)key;
    }

    std::vector<SharedImage> retired_;
    std::unordered_map<K, Entry, TextureKeyHash> entries_;
    std::unordered_map<OwnerKey, Owner, TextureKeyHash> owners_;
    std::map<std::uint64_t, K> by_use_;  // last_use → key; clock values are unique
    std::uint64_t bytes_ = 0;
    std::uint64_t budget_;
    std::uint64_t clock_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace olvik::images
