/*
 * Stores a node's measured answers under packed keys and can turn them back into the requests that
 * produced them. A new answer goes to the entry with the same key, to a free slot, or over an
 * older entry in turn. A flag records when an answer was lost. Listing copies the entries out, and
 * a request is decoded only when its item is read.
 */
#include "box-layout/cache.h"

#include <bit>

namespace box_layout {

namespace {

// Presence is held in the flag word, so an absent value stays distinct from a stored 0 or NaN.
std::optional<float> value_if(std::uint32_t flags, std::uint32_t flag, std::uint32_t bits) {
    if (!(flags & flag)) return std::nullopt;
    return std::bit_cast<float>(bits);
}
AvailableSpace space_of(std::uint32_t flags, int shift, std::uint32_t bits) {
    return {static_cast<AvailableSpace::Kind>((flags >> shift) & 0xfu), std::bit_cast<float>(bits)};
}

}  // namespace

// Run mode and axis come from the entry, not the key, so requests differing only in those share
// one entry.
LayoutInput Cache::input_of(const Entry& e) {
    const std::uint32_t flags = e.key[0];
    LayoutInput input;
    input.run_mode = e.run_mode;
    input.sizing_mode = flags & kContentSizing ? SizingMode::ContentSize : SizingMode::InherentSize;
    input.axis = e.axis;
    input.known_dimensions = {value_if(flags, kKnownWidth, e.key[1]),
                              value_if(flags, kKnownHeight, e.key[2])};
    input.known_indefinite = {(flags & kKnownWidthIndefinite) != 0, (flags & kKnownHeightIndefinite) != 0};
    input.available_space = {space_of(flags, kAvailableWidthShift, e.key[3]),
                             space_of(flags, kAvailableHeightShift, e.key[4])};
    input.parent_size = {value_if(flags, kParentWidth, e.key[5]), value_if(flags, kParentHeight, e.key[6])};
    return input;
}

void Cache::store_measure(const Key& key, const LayoutInput& input, const BlockContext* block_context,
                          const LayoutOutput& output) {
    if (input.run_mode == RunMode::PerformHiddenLayout) return;
    for (Entry& old : measures_) {
        if (!same_key(old.key, key)) continue;
        if (input.run_mode == RunMode::PerformLayout) {
            // A layout answers everything a size answer for the same key does.
            set_entry(old, key, input, block_context, output);
            return;
        }
        // A size answer must not replace a full layout.
        if (old.run_mode == RunMode::PerformLayout) return;
        // An answer for both axes stays. A width answer followed by a height one is overwritten
        // and counts as dropped, while one followed by an answer for both axes loses nothing.
        if (old.axis != RequestedAxis::Both) {
            // A one-axis answer replaced by one for the other axis is lost.
            if (old.axis != input.axis && input.axis != RequestedAxis::Both) dropped_ = true;
            set_entry(old, key, input, block_context, output);
        }
        return;
    }
    if (measures_.size() < kMeasureSlots) {
        // A node measured twice is mostly measured a few times more: room for that many at once.
        if (measures_.size() == 1 && measures_.capacity() < kFirstMeasureSlots)
            measures_.reserve(kFirstMeasureSlots);
        // Built as a whole and moved into the list (clang before 16 builds no aggregate from parentheses).
        measures_.push_back(Entry{key, input.run_mode, input.axis, block_context != nullptr,
                                  block_context ? block_context->depth : 0u, output});
        return;
    }
    // All slots are taken, so next_ walks round them and wraps to 0 after the last.
    dropped_ = true;
    set_entry(measures_[next_], key, input, block_context, output);
    next_ = static_cast<std::uint8_t>((next_ + 1) % kMeasureSlots);
}

Cache::AnswerList Cache::answers() const {
    AnswerList all;
    for (const Entry& e : measures_) all.entries_[all.count_++] = e;
    if (has_final_) {
        all.entries_[all.count_++] = final_;
        all.last_is_final_ = true;
    }
    return all;
}

// The index must be below count_. With two measures and a final layout, count_ is 3 and only index
// 2 is final. A depth of 0 may also mean no block context, which in_block_context tells apart.
Cache::Answer Cache::AnswerList::operator[](std::size_t i) const {
    const Entry& e = entries_[i];
    return Answer{input_of(e), last_is_final_ && i + 1 == count_, e.in_block_context,
                  BlockContext{e.block_depth}, e.output};
}

}  // namespace box_layout
