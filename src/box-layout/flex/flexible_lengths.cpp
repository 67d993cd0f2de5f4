// css-flexbox-1 §9.7: resolving the flexible lengths of a line's items.

#include "box-layout/flex/memory.h"

namespace box_layout::flexbox {

// css-flexbox-1 §9.7 step 1: whether the line uses the flex grow factor (the sum of the outer hypothetical
// main sizes is less than the inner main size), over the items' `FlexingItem`s.
bool line_is_growing(std::span<const FlexingItem> flexing, const FlexContainer& container, float inner_main) {
    const std::size_t count = flexing.size();
    float sum = main_gaps(container, count);
    for (const FlexingItem& f : flexing) sum += f.hypothetical + f.margins;
    return line_sum_in_range(sum, count, container.gap_main, [&](std::size_t i) {
               return flexing[i].hypothetical + flexing[i].margins;
           }) < inner_main;
}

// Whether a line that does not grow holds its items exactly at their flex base sizes, each of them its
// hypothetical main size. §9.7 then leaves every item at its flex base size (no free space to distribute,
// no size clamped), whatever its min main size as long as that is not above the flex base size, as the
// automatic minimum left out of §9.2 step 3 never is: the items' deferred minimums are not needed. The free
// space is summed as `resolve_flexible_lengths` sums it, to the bit.
bool fits_at_base_sizes(std::span<const FlexingItem> flexing, const FlexContainer& container,
                        float inner_main) {
    const std::size_t count = flexing.size();
    float used = main_gaps(container, count);
    for (const FlexingItem& f : flexing) {
        if (!same_bits(f.base, f.hypothetical)) return false;
        used += f.base + f.margins;
    }
    return inner_main - used == 0;
}

// The automatic minimum size left out of §9.2 step 3, for an item of a shrinking line that can shrink.
void determine_deferred_minimum(FlexMemory& memory, FlexItem& item) {
    if (!item.min_main_deferred || item.flex_shrink == 0) return;
    item.min_main = memory.automatic_minimum(item);
    item.min_main_deferred = false;
}

// What §9.7 reads of an item, into its `FlexingItem`.
void fill_flexing_item(FlexingItem& f, const FlexItem& item, const FlexAxes& axes) {
    f.base = item.flex_base_size;
    f.hypothetical = item.hypothetical_main_size;
    f.margins = item.margin_main;
    f.grow = item.flex_grow;
    f.shrink = item.flex_shrink;
    f.pb = axes.main(item.pb_sum);
    f.scaled_shrink = item.flex_shrink * (item.flex_base_size - f.pb);
    f.min = item.min_main;
    f.has_max = item.max_main.has_value();
    f.max = item.max_main.value_or(0);
}

// The smallest size the loop of §9.7 clamps an item to: what `clamp_main` gives a target below its min
// main size and padding and border (the min main size wins over the max).
float smallest_main(const FlexingItem& f) {
    return f32_max(f.min, f.pb);
}

// Only a line of this many items or more looks for its smallest sizes first (`shrink_to_smallest_sizes`):
// it saves more of the loop than the walk costs where they do not decide it.
constexpr std::size_t kSmallestSizesItems = 16;

// Where a shrinking line cannot hold its items even at their smallest sizes, §9.7 ends with each flexible
// item at its smallest size (`smallest_main`) and each inflexible one at its hypothetical main size, and
// this sets them so in one walk. In every round of the loop, the unfrozen items' targets fall short of
// their smallest sizes by the line's whole shortfall (each item frozen so far is at its smallest or
// hypothetical size), so the clamped targets exceed the targets by at least as much, whatever max sizes
// clamp: the total violation is positive, and the round freezes the items clamped up to their smallest
// sizes (none other is clamped up). That holds where each flexible item's shrink factor is at least 1 (so
// the free space is never scaled down), its scaled shrink factor is positive (so it takes its share), and
// the shortfall is far beyond the rounding of the sums and the violations the loop counts as none (a
// millionth of the sizes, per item). The sums here need not add as the loop's do.
// `gaps`: `main_gaps` of the line.
bool shrink_to_smallest_sizes(std::span<FlexingItem> flexing, float gaps, float inner_main) {
    const std::size_t count = flexing.size();
    float smallest = gaps;
    float magnitude = gaps + std::fabs(inner_main);
    // Any number that is not finite makes this sum so (as may a sum too large, which only gives up here).
    float limits = 0;
    for (FlexingItem& f : flexing) {
        const bool frozen = f.shrink == 0 || f.base < f.hypothetical;
        if (!frozen && !(f.shrink >= 1 && f.scaled_shrink > 0)) return false;
        // Left as the loop would leave it, or set again by the loop where this gives up.
        f.target = frozen ? f.hypothetical : smallest_main(f);
        smallest += f.target + f.margins;
        magnitude += std::fabs(f.base) + std::fabs(f.hypothetical) + std::fabs(f.margins);
        limits += f.min + f.pb + f.shrink + f.scaled_shrink + (f.has_max ? f.max : 0.0f);
    }
    if (!std::isfinite(smallest) || !std::isfinite(magnitude) || !std::isfinite(limits)) return false;
    return smallest - inner_main > magnitude * static_cast<float>(count + 2) * 1e-5f;
}

// The free space `inner_main - used` (`used` summed over `flexing` with the gaps), held as browsers take it
// where it leaves the layout range: each item's outer size with the gap after it taken off in turn,
// saturating, and the last gap given back.
double free_space_in_range(double free, float inner_main, std::span<const FlexingItem> flexing, float gap) {
    if (!(std::fabs(free) > kLayoutLimit) || std::isinf(free)) return free;
    float saturating = inner_main;
    for (const FlexingItem& f : flexing) {
        const float outer = saturating_add(f.frozen ? f.target : f.base, f.margins);
        saturating = saturating_add(saturating, -saturating_add(outer, gap));
    }
    return saturating_add(saturating, gap);
}

// css-flexbox-1 §9.7: resolve the flexible lengths of the items within a flex line, each filled into
// `flexing` (`fill_flexing_item`), which leaves each item's used main size in its `target`. `growing`: the
// line uses the flex grow factor (`line_is_growing` of `flexing`).
// NOTE: the steps that each walk the items are merged where one only reads what the other wrote of the
// same item (the sums still add the items in their order), so that a round walks them twice.
void resolve_flexible_lengths(std::span<FlexingItem> flexing, const FlexContainer& container,
                              float inner_main, bool growing) {
    const std::size_t count = flexing.size();
    const float gaps = main_gaps(container, count);
    if (!growing && count >= kSmallestSizesItems && shrink_to_smallest_sizes(flexing, gaps, inner_main))
        return;
    // `clamp_main`.
    auto clamp = [](const FlexingItem& f, float v) {
        if (f.has_max) v = f32_min(v, f.max);
        v = f32_max(v, f.min);
        return f32_max(v, f.pb);
    };

    // 1. Determine the used flex factor (`growing`). Sum the outer hypothetical main sizes of all items on
    // the line. If the sum is less than the flex container's inner main size, use the flex grow factor for
    // the rest of this algorithm; otherwise, use the flex shrink factor.
    auto factor = [growing](const FlexingItem& f) { return growing ? f.grow : f.shrink; };

    // 2. Each item has a target main size, initially set to its flex base size, and is unfrozen.
    // 3. Size inflexible items: freeze, setting its target main size to its hypothetical main size, any item
    // that has a flex factor of zero; if growing, any item whose flex base size is greater than its
    // hypothetical main size; if shrinking, any item whose flex base size is smaller than it.
    // 4. Calculate initial free space: the inner main size less the outer sizes of all items, frozen items
    // at their target main size, the others at their flex base size.
    // NOTE: the sums and the distribution run in double: a flex base size far larger than the line (a huge
    // basis, or one through a huge aspect ratio) would otherwise leave the other items' shares within the
    // rounding of f32 sums.
    double used = gaps;
    for (FlexingItem& f : flexing) {
        f.target = f.base;
        f.frozen =
            factor(f) == 0 || (growing && f.base > f.hypothetical) || (!growing && f.base < f.hypothetical);
        if (f.frozen) f.target = f.hypothetical;
        used += static_cast<double>(f.frozen ? f.target : f.base) + f.margins;
    }
    const double initial_free_space =
        free_space_in_range(inner_main - used, inner_main, flexing, container.gap_main);
    // With no free space, a round gives each unfrozen item its flex base size; where that is within its
    // min and max, nothing is violated and the next round freezes them all there.
    if (initial_free_space == 0) {
        bool violated = false;
        for (const FlexingItem& f : flexing) {
            const float base = finite_or_zero(f.base);
            if (!f.frozen) violated |= !same_bits(base, f.base) || !same_bits(clamp(f, base), base);
        }
        if (!violated) return;
    }

    // 5. Loop. Every round freezes at least one item, so it ends after at most `count` rounds; the bound also
    // holds when NaN sneaks into a sum.
    float total_violation = 0;
    for (std::size_t round = 0; round <= count; ++round) {
        // e. (of the round before) Freeze over-flexed items. Zero: freeze all items. Positive: freeze all the
        // items with min violations. Negative: freeze all the items with max violations.
        // a. Check for flexible items. If all the flex items on the line are frozen, exit this loop.
        // b. Calculate the remaining free space as for initial free space.
        bool any_unfrozen = false;
        float factor_sum = 0;
        float scaled_shrink_sum = 0;
        used = gaps;
        for (FlexingItem& f : flexing) {
            if (round > 0 && !f.frozen) {
                if (!(total_violation > 0) && !(total_violation < 0))
                    f.frozen = true;  // zero, or NaN
                else if (total_violation > 0 && f.violation > 0)
                    f.frozen = true;
                else if (total_violation < 0 && f.violation < 0)
                    f.frozen = true;
            }
            if (!f.frozen) {
                any_unfrozen = true;
                factor_sum += factor(f);
                scaled_shrink_sum += f.scaled_shrink;
            }
            used += static_cast<double>(f.frozen ? f.target : f.base) + f.margins;
        }
        if (!any_unfrozen) break;

        // b. If the sum of the unfrozen flex items' flex factors is less than one, multiply the initial free
        // space by this sum; if the magnitude of this value is less than the magnitude of the remaining free
        // space, use it instead.
        double remaining = free_space_in_range(inner_main - used, inner_main, flexing, container.gap_main);
        if (factor_sum < 1) {
            const double scaled = initial_free_space * factor_sum;
            if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
        }

        // c. If the remaining free space is non-zero, distribute it proportional to the flex factors.
        // NOTE: every round starts the unfrozen items from their flex base sizes, so that a round with no
        // free space left gives them exactly those.
        // d. Fix min/max violations: clamp each non-frozen item's target main size by its used min and max
        // main sizes and floor its content-box size at zero. Made smaller: a max violation; made larger: a
        // min violation.
        const bool distribute = remaining != 0 && std::isfinite(remaining);
        total_violation = 0;
        for (FlexingItem& f : flexing) {
            if (f.frozen) continue;
            f.target = f.base;
            if (distribute) {
                if (growing) {
                    // The ratio of the item's flex grow factor to the sum of the unfrozen items' factors.
                    if (factor_sum > 0)
                        f.target = static_cast<float>(f.base + remaining * (f.grow / factor_sum));
                } else if (scaled_shrink_sum != 0) {
                    // The scaled flex shrink factor is the flex shrink factor times the inner flex base size.
                    const double share = static_cast<double>(f.scaled_shrink) / scaled_shrink_sum;
                    f.target = static_cast<float>(f.base - std::fabs(remaining) * share);
                }
            }
            const float unclamped = finite_or_zero(f.target);
            const float clamped = clamp(f, unclamped);
            f.violation = clamped - unclamped;
            // NOTE: a violation within the rounding of the distribution (a few ULPs of the sizes it
            // subtracts) counts as none: an item shrunk exactly to its minimum would otherwise freeze alone,
            // and the next round, its factors summing to less than one, leave the others larger.
            if (std::fabs(f.violation) <= std::fabs(f.target) * 1e-6f) f.violation = 0;
            f.target = clamped;
            total_violation += f.violation;
        }
        // A total violation of zero (or NaN) freezes every item where it is: the loop ends here.
        if (!(total_violation > 0) && !(total_violation < 0)) break;
        // f. Return to the start of this loop.
    }
}

}  // namespace box_layout::flexbox
