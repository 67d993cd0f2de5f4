#include "box-layout/cache.h"

namespace box_layout {

namespace {

bool same_space(AvailableSpace a, AvailableSpace b) {
    return a.kind == b.kind && (a.kind != AvailableSpace::Kind::Definite || same_bits(a.value, b.value));
}

}  // namespace

bool Cache::matches(const Entry& e, const LayoutInput& input) {
    return same_bits(e.known_dimensions.width, input.known_dimensions.width) &&
           same_bits(e.known_dimensions.height, input.known_dimensions.height) &&
           e.known_indefinite == input.known_indefinite &&
           same_space(e.available_space.width, input.available_space.width) &&
           same_space(e.available_space.height, input.available_space.height) &&
           same_bits(e.parent_size.width, input.parent_size.width) &&
           same_bits(e.parent_size.height, input.parent_size.height) &&
           e.sizing_mode == input.sizing_mode;
}

std::optional<LayoutOutput> Cache::get(const LayoutInput& input) const {
    if (input.run_mode == RunMode::PerformHiddenLayout) return std::nullopt;
    if (final_ && matches(*final_, input)) return final_->output;
    if (input.run_mode == RunMode::PerformLayout) return std::nullopt;
    for (const Entry& e : measures_) {
        if (matches(e, input) && (e.axis == RequestedAxis::Both || e.axis == input.axis)) return e.output;
    }
    return std::nullopt;
}

void Cache::store(const LayoutInput& input, const LayoutOutput& output) {
    Entry e{input.known_dimensions, input.known_indefinite, input.available_space, input.parent_size, input.sizing_mode, input.axis, output};
    if (input.run_mode == RunMode::PerformHiddenLayout) return;
    if (input.run_mode == RunMode::PerformLayout) {
        e.axis = RequestedAxis::Both;
        final_ = e;
        return;
    }
    for (Entry& old : measures_) {
        if (matches(old, input)) {
            if (old.axis != RequestedAxis::Both) old = e;
            return;
        }
    }
    if (measures_.size() < kMeasureSlots) {
        measures_.push_back(e);
        return;
    }
    measures_[next_] = e;
    next_ = static_cast<std::uint8_t>((next_ + 1) % kMeasureSlots);
}

void Cache::clear() {
    final_.reset();
    measures_.clear();
    next_ = 0;
}

}  // namespace box_layout
