#include "box-layout/grid/patch.h"

#include "box-layout/grid/alignment.h"
#include "box-layout/grid/contributions.h"
#include "box-layout/grid/tracks.h"

namespace box_layout::grid {

namespace {

bool same_request(const LayoutInput& a, const LayoutInput& b) {
    auto same_space = [](AvailableSpace x, AvailableSpace y) {
        return x.kind == y.kind && same_bits(x.value, y.value);
    };
    return a.run_mode == b.run_mode && a.sizing_mode == b.sizing_mode && a.axis == b.axis &&
           same_bits(a.known_dimensions.width, b.known_dimensions.width) &&
           same_bits(a.known_dimensions.height, b.known_dimensions.height) &&
           a.known_indefinite.width == b.known_indefinite.width &&
           a.known_indefinite.height == b.known_indefinite.height &&
           same_bits(a.parent_size.width, b.parent_size.width) &&
           same_bits(a.parent_size.height, b.parent_size.height) &&
           same_space(a.available_space.width, b.available_space.width) &&
           same_space(a.available_space.height, b.available_space.height);
}

// Whether the track sizing read the same of an item in axis `a` in two layouts of it.
bool same_contributions(const GridItem& x, const GridItem& y, int a) {
    if (x.measured[a] != y.measured[a]) return false;
    if (!x.measured[a]) return true;
    // A max-content column contribution left pending was not read.
    const bool pending = a == kColumns && x.max_content_pending;
    if (a == kColumns && x.max_content_pending != y.max_content_pending) return false;
    return same_bits(x.min_content[a], y.min_content[a]) && same_bits(x.minimum[a], y.minimum[a]) &&
           (pending || same_bits(x.max_content[a], y.max_content[a]));
}

// Whether `kept` holds the columns that sizing `columns` at `inner_width` would give.
bool same_columns_to_size(const SizedColumns& kept, const GridAxis& columns,
                          const std::vector<GridItem>& items, float inner_width, OptSize min_inner,
                          std::optional<JustifyContent> justify_content) {
    if (!kept.valid || !same_bits(kept.inner_width, inner_width) || !same_bits(kept.gap, columns.gap) ||
        !same_bits(kept.min_inner, min_inner.width) || kept.justify_content != justify_content ||
        kept.patterns != columns.patterns || kept.segments.size() != columns.segments.size() ||
        kept.sets.size() != columns.sets.size() || kept.spans.size() != items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < columns.segments.size(); ++i) {
        const Segment &a = kept.segments[i], &b = columns.segments[i];
        if (a.start_line != b.start_line || a.reps != b.reps || a.pattern_begin != b.pattern_begin ||
            a.pattern_len != b.pattern_len || a.first_set != b.first_set || a.auto_fit != b.auto_fit ||
            a.occupied != b.occupied) {
            return false;
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!(kept.spans[i] == items[i].area.column)) return false;
    }
    return true;
}

}  // namespace

void keep_grid_layout(KeptGridLayout& kept, const GridScratch& scratch, const LayoutInput& input,
                      std::uint64_t detached_layouts) {
    const GridOutcome& outcome = scratch.outcome;
    kept.current = false;
    kept.detached_layouts = detached_layouts;
    kept.index(scratch.children);
    for (std::size_t i = 0; i < scratch.items.size(); ++i)
        kept.note(scratch.items[i].node, static_cast<std::uint32_t>(i));
    for (NodeId child : scratch.hidden_children) kept.note(child, kHiddenChild);
    for (NodeId child : scratch.absolute_children) kept.note(child, kAbsoluteChild);
    // NOTE: the kept layout is one that the changed items' contributions alone can be checked against: one
    // pass per axis, so the container's width is known and no item's width follows its height.
    if (!outcome.single_pass) return;
    kept.input = input;
    kept.container = outcome.container;
    kept.size = outcome.size;
    kept.items_content = outcome.items_content;
    kept.absolute_content = outcome.absolute_content;
    kept.reach = scratch.reach;
    kept.baseline_item = outcome.baseline_item;
    kept.first_baseline = outcome.first_baseline;
    kept.current = kept.indexed;
}

// The last final layout of the grid, kept in `state`, patched for the children in `changed` (whose style or
// subtree changed since; the container's own inputs did not). The track sizing reads an item only through its
// area and its contributions (css-grid-2 §12.5), and each item's final size and position depend on its own
// style and area alone (css-grid-2 §10): when every changed item keeps its placement and contributes the
// same as before to the bit, the tracks stand, and only the changed items are laid out again in their
// areas. Anything else, or anything the layout might read otherwise (baseline alignment, which shims each
// item by its row, or a width that follows the height, which sizes the columns again), gives nothing, and
// the grid is laid out again.
std::optional<LayoutOutput> patch_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                              GridState& state, std::span<const NodeId> changed) {
    KeptGridLayout& r = state.kept;
    GridScratch& g = state.scratch;
    // An item laid out by itself since holds that layout, below it too.
    if (!same_request(r.input, input) || r.detached_layouts != host.tree().detached_layouts())
        return std::nullopt;
    // NOTE: patching costs a few measures per changed item; past a small share of them, laying out again
    // costs less.
    if (changed.size() > g.items.size() / 16 + 4) return std::nullopt;
    Tree& tree = host.tree();
    struct Patch {
        std::uint32_t item = 0;
        GridItem grid_item;
        ItemDetails details;
    };
    std::vector<Patch> patches;
    patches.reserve(changed.size());  // each item points at its details
    std::vector<NodeId> hidden;
    for (NodeId child : changed) {
        if (!tree.contains(child) || !(tree.parent(child) == node)) return std::nullopt;
        // NOTE: the child list is as it was, so a child in the slot of one of its children is that child.
        if (child.index < r.first_index || child.index - r.first_index >= r.kind_of.size())
            return std::nullopt;
        const std::uint32_t kind = r.kind_of[child.index - r.first_index];
        if (kind == kNotAChild) return std::nullopt;
        const BoxStyle& s = tree.style(child);
        if (kind == kHiddenChild) {
            if (s.display != Display::None) return std::nullopt;
            hidden.push_back(child);
            continue;
        }
        if (kind == kAbsoluteChild || s.display == Display::None || s.position == Position::Absolute)
            return std::nullopt;
        // css-grid-2 §8: with every item's placement as it was, every item's area is.
        if (!(s.grid_column == g.column_placements[kind]) || !(s.grid_row == g.row_placements[kind]))
            return std::nullopt;
        const GridItem& old = g.items[kind];
        Patch& p = patches.emplace_back();
        p.item = kind;
        collect_grid_item(p.grid_item, p.details, child, s, r.container, tree);
        GridItem& item = p.grid_item;
        if (item.align == AlignItems::Baseline || old.align == AlignItems::Baseline || item.ratio ||
            item.replaced || item.width_follows_height) {
            return std::nullopt;
        }
        item.area = old.area;
        for (int a : {kColumns, kRows}) {
            item.seg_begin[a] = old.seg_begin[a];
            item.seg_end[a] = old.seg_end[a];
            item.set_begin[a] = old.set_begin[a];
            item.set_end[a] = old.set_end[a];
            item.tracks[a] = old.tracks[a];
            item.crosses_flexible[a] = old.crosses_flexible[a];
            item.crosses_auto_min[a] = old.crosses_auto_min[a];
            item.only_fixed_max[a] = old.only_fixed_max[a];
        }
    }
    // The contributions, measured as the column and row passes measured them (the same items are measured
    // in each, as the tracks they span decide), against the tracks as they were then.
    for (Patch& p : patches) {
        GridItem& item = p.grid_item;
        const GridItem& old = g.items[p.item];
        resolve_item_edges(host, item, std::nullopt);
        if (old.measured[kColumns])
            measure_column_contributions(host, item, g.columns, std::nullopt, !old.max_content_pending);
        if (!same_contributions(item, old, kColumns)) return std::nullopt;
        resolve_item_edges(host, item, area_size(g.columns, item, kColumns));
        if (old.measured[kRows]) measure_row_contributions(host, item, g.columns, g.rows);
        if (!same_contributions(item, old, kRows)) return std::nullopt;
    }
    // The tracks stand: the changed items are laid out again in their areas.
    bool rescan = false;
    for (Patch& p : patches) {
        g.item_details[p.item] = p.details;
        p.grid_item.details = &g.item_details[p.item];
        GridItem& item = g.items[p.item] = p.grid_item;
        const PlacedItem placed = place_item_in_area(host, item, g.columns, g.rows, r.container.pb, true);
        if (r.baseline_item == p.item) r.first_baseline = placed.baseline;
        // The overflow reaches as far as the farthest item: it can only shrink if this one was that far.
        Point<float>& reach = r.reach[p.item];
        auto shrinks = [](float before, float after, float farthest) {
            return before == farthest && !(after >= farthest);
        };
        if (shrinks(reach.x, placed.reach.x, r.items_content.width) ||
            shrinks(reach.y, placed.reach.y, r.items_content.height)) {
            rescan = true;
        }
        reach = placed.reach;
        if (!rescan) {
            r.items_content = {f32_max(r.items_content.width, reach.x),
                               f32_max(r.items_content.height, reach.y)};
        }
    }
    if (rescan) {
        r.items_content = {0, 0};
        for (const Point<float>& reach : r.reach)
            r.items_content = {f32_max(r.items_content.width, reach.x),
                               f32_max(r.items_content.height, reach.y)};
    }
    for (NodeId child : hidden) {
        LayoutInput request;
        request.run_mode = RunMode::PerformHiddenLayout;
        host.layout_child(child, request, nullptr);
    }
    return grid_output(r.size, r.items_content, r.absolute_content, r.first_baseline,
                       r.container.scroll_container);
}

bool SizedColumns::recall(LayoutHost& host, GridAxis& columns, std::vector<GridItem>& items,
                          float inner_width, OptSize min_inner,
                          std::optional<JustifyContent> justify_content) const {
    if (!same_columns_to_size(*this, columns, items, inner_width, min_inner, justify_content)) return false;
    resolve_track_sizing_functions(columns, inner_width, host);
    columns.segments = segments;
    columns.sets = sets;
    columns.visible_tracks = visible_tracks;
    columns.leading = leading;
    columns.item_kinds_current = false;
    note_item_track_kinds(items, columns, kColumns);
    for (GridItem& item : items) resolve_item_edges(host, item, std::nullopt);
    return true;
}

void SizedColumns::remember(const GridAxis& columns, const std::vector<GridItem>& items, float inner_width,
                            OptSize min_inner, std::optional<JustifyContent> justify_content) {
    SizedColumns& kept = *this;
    kept.valid = true;
    kept.inner_width = inner_width;
    kept.gap = columns.gap;
    kept.min_inner = min_inner.width;
    kept.justify_content = justify_content;
    kept.patterns = columns.patterns;
    kept.segments = columns.segments;
    kept.sets = columns.sets;
    kept.spans.clear();
    for (const GridItem& item : items) kept.spans.push_back(item.area.column);
    kept.visible_tracks = columns.visible_tracks;
    kept.leading = columns.leading;
}

}  // namespace box_layout::grid
