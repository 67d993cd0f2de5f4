#pragma once
// The per-node layout cache. A request is answered from it when its key matches: known dimensions,
// available space, parent size (the percentage basis: intrinsic sizing measures a child without one, the
// final layout with one) and sizing mode, to the bit. The final layout has a slot of its own; size-only
// answers fill a few more slots.

#include <cstdint>
#include <optional>
#include <vector>

#include "box-layout/protocol.h"
#include "box-layout/style.h"

namespace box_layout {

class Cache {
public:
    // The stored answer for `input`, if any. A final layout also answers size-only requests.
    std::optional<LayoutOutput> get(const LayoutInput& input) const;
    void store(const LayoutInput& input, const LayoutOutput& output);
    void clear();
    bool is_empty() const { return !final_ && measures_.empty(); }

    static constexpr std::size_t kMeasureSlots = 8;

private:
    struct Entry {
        OptSize known_dimensions;
        Size<bool> known_indefinite;
        Size<AvailableSpace> available_space;
        OptSize parent_size;
        SizingMode sizing_mode;
        RequestedAxis axis;
        LayoutOutput output;
    };
    static bool matches(const Entry& e, const LayoutInput& input);

    std::optional<Entry> final_;
    std::vector<Entry> measures_;  // at most kMeasureSlots; allocated only when a node is measured
    std::uint8_t next_ = 0;        // the measure slot replaced next once all are full
};

}  // namespace box_layout
