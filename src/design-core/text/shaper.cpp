/*
 * Supplies the font-independent helpers behind the shaper interface: style comparison, caret
 * lookup and the conversion of placed glyphs into caret stops. Glyphs arrive with an x and a byte
 * index; `cluster_positions` turns them into stops in byte order, and `x_at` later searches such a
 * list for an offset. The functions share no state, but `x_at` relies on the ascending offsets
 * that `cluster_positions` produces.
 */
#include "design-core/text/shaper.h"

#include <algorithm>
#include <cmath>

namespace design_core {

std::span<const std::string> TextStyle::families() const {
    if (!font_family) return {};
    return {font_family->names.data(), font_family->names.size()};
}

bool operator==(const TextStyle& a, const TextStyle& b) {
    if (!(a.color == b.color && a.line_height == b.line_height && a.font_size == b.font_size &&
          a.letter_spacing == b.letter_spacing && a.decoration_color == b.decoration_color &&
          a.font_weight == b.font_weight && a.white_space == b.white_space && a.text_align == b.text_align &&
          a.text_transform == b.text_transform && a.decoration_line == b.decoration_line &&
          a.font_style == b.font_style && a.visible == b.visible)) {
        return false;
    }
    // Sharing one list is the cheap way out; two separate lists still match when their names agree
    // in order, and a null list matches an empty one.
    if (!a.font_family.same(b.font_family)) {
        auto fa = a.families();
        auto fb = b.families();
        if (!std::equal(fa.begin(), fa.end(), fb.begin(), fb.end())) return false;
    }
    return a.extras.same(b.extras) || a.text_extras() == b.text_extras();
}

float x_at(std::span<const CaretStop> positions, std::size_t offset) {
    // Finds the first stop past the offset, so the one before it is the last at or before it: with
    // stops at 0, 3 and 5, offset 4 gives the x of stop 3.
    auto it = std::upper_bound(positions.begin(), positions.end(), offset,
                               [](std::size_t o, const CaretStop& stop) { return o < stop.offset; });
    if (it == positions.begin()) return 0;
    return std::prev(it)->x;
}

std::vector<CaretStop> cluster_positions(std::span<const PlacedGlyph> glyphs, std::size_t text_length,
                                         float width) {
    struct Pair {
        float x;
        std::uint64_t index;
        float advance;
    };
    std::vector<Pair> pairs;
    pairs.reserve(glyphs.size());
    for (const PlacedGlyph& g : glyphs) pairs.push_back({g.x, g.index, 0});
    // The strong order also ranks NaN, where a plain < would break the ordering the sort needs.
    auto by_x = [](const Pair& a, const Pair& b) { return std::strong_order(a.x, b.x) < 0; };
    // Left-to-right text comes sorted already.
    if (!std::is_sorted(pairs.begin(), pairs.end(), by_x)) std::stable_sort(pairs.begin(), pairs.end(), by_x);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        float next = i + 1 < pairs.size() ? pairs[i + 1].x : width;
        pairs[i].advance = next - pairs[i].x;
    }
    // The advances added per byte index, in the order of the pairs at each index (as they were summed
    // in x order).
    auto by_index = [](const Pair& a, const Pair& b) { return a.index < b.index; };
    // The sort must be stable: equal indices keep their x order, and float sums depend on the
    // order of adding.
    if (!std::is_sorted(pairs.begin(), pairs.end(), by_index)) std::stable_sort(pairs.begin(), pairs.end(), by_index);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) distinct += i == 0 || pairs[i].index != pairs[i - 1].index;
    std::vector<CaretStop> stops;
    stops.reserve(distinct + 1);
    float x = 0;
    // Right-to-left example: index 2 at x 0 and index 0 at x 10, width 15, text length 3. The
    // advances are 10 and 5, so the stops become (0, 0), (2, 5) and (3, 15).
    for (std::size_t i = 0; i < pairs.size();) {
        float advance = 0;
        std::size_t j = i;
        for (; j < pairs.size() && pairs[j].index == pairs[i].index; ++j) advance += pairs[j].advance;
        stops.push_back({static_cast<std::size_t>(pairs[i].index), x});
        x += advance;
        i = j;
    }
    // Takes the given width, not the running sum, so rounding in the sum cannot shift the end.
    // Without glyphs this is the only stop.
    stops.push_back({text_length, width});
    return stops;
}

bool glyphs_rtl(std::span<const PlacedGlyph> glyphs) {
    std::size_t rises = 0;
    std::size_t falls = 0;
    // Neighbours with the same index count for neither side, and a tie reads as left to right.
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        if (glyphs[i].index > glyphs[i - 1].index) ++rises;
        if (glyphs[i].index < glyphs[i - 1].index) ++falls;
    }
    return falls > rises;
}

}  // namespace design_core
