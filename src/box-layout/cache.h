#pragma once
// The per-node layout cache. A request is answered from it when its key matches: known dimensions,
// available space, parent size (the percentage basis: intrinsic sizing measures a child without one, the
// final layout with one) and sizing mode, to the bit. The final layout has a slot of its own; size-only
// answers fill a few more slots, among them layouts performed inside a size-only request, which delivered
// nothing (host.h) and so answer any request but a final layout.
//
// Each entry keeps the whole request it answered (with the block context it came in), so that incremental
// relayout can ask a node the same questions again and compare the answers (tree.h).

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "box-layout/protocol.h"
#include "box-layout/style.h"

namespace box_layout {

// The size of a cache line, the unit the memory is asked for in.
inline constexpr std::size_t kCacheLineBytes = 64;

class Cache {
  public:
    // One stored answer and the request it answered.
    struct Answer {
        LayoutInput input;
        bool final_layout = false;  // the final layout, which delivered the layouts below
        bool in_block_context = false;
        BlockContext block_context{};
        LayoutOutput output;
    };

    // The request's key packed into words compared in one go: presence and kind bits (in the low 16 bits of
    // the first word), then the values' bits (zero where absent), so that two keys match exactly when their
    // words are equal. The run mode and axis are not part of it (an entry keeps them).
    using Key = std::array<std::uint32_t, 7>;
    static Key key_of(const LayoutInput& input);
    // The key of the same request without a parent size.
    static Key without_parent_size(Key key) {
        key[0] &= ~(kParentWidth | kParentHeight);
        key[5] = key[6] = 0;
        return key;
    }
    // Word by word, the flags first: most keys that differ differ there.
    static bool same_key(const Key& a, const Key& b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && a[4] == b[4] && a[5] == b[5] &&
               a[6] == b[6];
    }
    // A value's word in a key: its bits, zero where absent (or not definite).
    static std::uint32_t word_of(std::optional<float> v) { return v ? std::bit_cast<std::uint32_t>(*v) : 0u; }
    static std::uint32_t word_of(AvailableSpace a) {
        return a.is_definite() ? std::bit_cast<std::uint32_t>(a.value) : 0u;
    }

    // The stored answer for `input`, if any. A final layout also answers size-only requests (the host keeps
    // only the size-only part of it, host.cpp).
    // `final_layout`: the request is for the final layout (a layout outside any size-only request).
    std::optional<LayoutOutput> get(const LayoutInput& input, bool final_layout) const {
        return get(key_of(input), input, final_layout);
    }
    // The same, for a request whose key is already packed (`key` is `key_of(input)`).
    std::optional<LayoutOutput> get(const Key& key, const LayoutInput& input, bool final_layout) const {
        const LayoutOutput* answer = find(key, input, final_layout);
        return answer ? std::optional<LayoutOutput>(*answer) : std::nullopt;
    }
    // The stored answer in place (valid until the cache changes), or null.
    const LayoutOutput* find(const Key& key, const LayoutInput& input, bool final_layout) const;
    // Returns whether it replaced the final layout of another request.
    bool store(const LayoutInput& input, bool final_layout, const BlockContext* block_context,
               const LayoutOutput& output) {
        return store(key_of(input), input, final_layout, block_context, output);
    }
    bool store(const Key& key, const LayoutInput& input, bool final_layout, const BlockContext* block_context,
               const LayoutOutput& output) {
        if (input.run_mode == RunMode::PerformLayout && final_layout) {
            const bool replaced = has_final_ && !same_key(final_.key, key);
            if (replaced) dropped_ = true;
            set_entry(final_, key, input, block_context, output);
            has_final_ = true;
            return replaced;
        }
        store_measure(key, input, block_context, output);
        return false;
    }
    void clear() {
        has_final_ = false;
        dropped_ = false;
        measures_.clear();  // keeps the slots' storage for the next answers
        next_ = 0;
    }
    bool is_empty() const { return !has_final_ && measures_.empty(); }
    // Asks the memory early for the first size answers, which a look-up that misses the final layout reads
    // next (`Tree::prefetch_for_layout`).
    // NOTE: always inlined: a call to a function made only of prefetches counts as having no effect, and the
    // compiler drops it.
    [[gnu::always_inline]] void prefetch() const {
        if (measures_.capacity() == 0) return;
        const char* const first = reinterpret_cast<const char*>(measures_.data());
        for (std::size_t at = 0; at < kFirstMeasureSlots * sizeof(Entry); at += kCacheLineBytes)
            __builtin_prefetch(first + at);
    }
    // Whether an answer was replaced since the last `clear`: the entries are then not all the node gave.
    bool dropped() const { return dropped_; }
    static constexpr std::size_t kMeasureSlots = 8;

  private:
    struct Entry {
        Key key;
        RunMode run_mode;
        RequestedAxis axis;
        bool in_block_context;
        std::uint32_t block_depth;
        LayoutOutput output;
    };

  public:
    // A copy of every stored answer, held in place (relayout asks for them at every node it checks, mostly
    // stopping at the first that changed, so each is unpacked only when read).
    class AnswerList {
      public:
        std::size_t size() const { return count_; }
        Answer operator[](std::size_t i) const;

      private:
        friend class Cache;
        std::array<Entry, kMeasureSlots + 1> entries_;
        std::size_t count_ = 0;
        bool last_is_final_ = false;
    };
    // Every stored answer, the final layout last: asked again in this order, size answers, which are
    // cheaper, show a change before a whole layout is performed for it.
    AnswerList answers() const;

  private:
    // The flags of a key's first word, and where the kinds of the available space sit in it.
    static constexpr std::uint32_t kKnownWidth = 1u << 0;
    static constexpr std::uint32_t kKnownHeight = 1u << 1;
    static constexpr std::uint32_t kKnownWidthIndefinite = 1u << 2;
    static constexpr std::uint32_t kKnownHeightIndefinite = 1u << 3;
    static constexpr std::uint32_t kParentWidth = 1u << 4;
    static constexpr std::uint32_t kParentHeight = 1u << 5;
    static constexpr std::uint32_t kContentSizing = 1u << 6;
    static constexpr int kAvailableWidthShift = 8;
    static constexpr int kAvailableHeightShift = 12;
    static std::uint32_t flag_if(bool on, std::uint32_t flag) { return on ? flag : 0u; }

    static constexpr std::size_t kFirstMeasureSlots = 4;  // room made once a node is measured twice
    static LayoutInput input_of(const Entry& e);
    static void set_entry(Entry& e, const Key& key, const LayoutInput& input,
                          const BlockContext* block_context, const LayoutOutput& output);
    // `store` for any request but the final layout.
    void store_measure(const Key& key, const LayoutInput& input, const BlockContext* block_context,
                       const LayoutOutput& output);

    // What every look-up reads comes first, the final layout's key among it: a look-up then reads one cache
    // line of a cache that starts on one.
    bool has_final_ = false;
    bool dropped_ = false;
    std::uint8_t next_ = 0;        // the measure slot replaced next once all are full
    std::vector<Entry> measures_;  // at most kMeasureSlots; allocated only when a node is measured
    Entry final_{};
};

// Packed and looked up on every request, inline.

inline Cache::Key Cache::key_of(const LayoutInput& input) {
    const std::uint32_t flags =
        flag_if(input.known_dimensions.width.has_value(), kKnownWidth) |
        flag_if(input.known_dimensions.height.has_value(), kKnownHeight) |
        flag_if(input.known_indefinite.width, kKnownWidthIndefinite) |
        flag_if(input.known_indefinite.height, kKnownHeightIndefinite) |
        flag_if(input.parent_size.width.has_value(), kParentWidth) |
        flag_if(input.parent_size.height.has_value(), kParentHeight) |
        flag_if(input.sizing_mode == SizingMode::ContentSize, kContentSizing) |
        static_cast<std::uint32_t>(input.available_space.width.kind) << kAvailableWidthShift |
        static_cast<std::uint32_t>(input.available_space.height.kind) << kAvailableHeightShift;
    return {flags,
            word_of(input.known_dimensions.width),
            word_of(input.known_dimensions.height),
            word_of(input.available_space.width),
            word_of(input.available_space.height),
            word_of(input.parent_size.width),
            word_of(input.parent_size.height)};
}

// Written field by field in place rather than built and copied.
inline void Cache::set_entry(Entry& e, const Key& key, const LayoutInput& input,
                             const BlockContext* block_context, const LayoutOutput& output) {
    e.key = key;
    e.run_mode = input.run_mode;
    e.axis = input.axis;
    e.in_block_context = block_context != nullptr;
    e.block_depth = block_context ? block_context->depth : 0;
    e.output = output;
}

inline const LayoutOutput* Cache::find(const Key& key, const LayoutInput& input, bool final_layout) const {
    if (input.run_mode == RunMode::PerformHiddenLayout || is_empty()) return nullptr;
    if (has_final_ && same_key(final_.key, key)) return &final_.output;
    if (input.run_mode == RunMode::PerformLayout && final_layout) return nullptr;
    for (const Entry& e : measures_) {
        if (!same_key(e.key, key)) continue;
        // A size answer does not answer a layout; a layout answers size requests in both axes.
        if (e.run_mode == RunMode::PerformLayout ||
            (input.run_mode != RunMode::PerformLayout &&
             (e.axis == RequestedAxis::Both || e.axis == input.axis))) {
            return &e.output;
        }
    }
    return nullptr;
}

}  // namespace box_layout
