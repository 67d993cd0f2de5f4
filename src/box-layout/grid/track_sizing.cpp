#include "box-layout/grid/track_sizing.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace box_layout::grid {

namespace {

enum class Affects : std::uint8_t { BaseSize, GrowthLimit };

float affected_size(const TrackSet& t, Affects which) {
    if (which == Affects::BaseSize) return t.base;
    return std::isinf(t.limit) ? t.base : t.limit;
}

// Orders track set indices by `room`, ties in index order (std::sort allocates nothing).
template <typename Room>
void sort_by_room(std::vector<std::size_t>& order, Room room) {
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const float ra = room(a), rb = room(b);
        return ra < rb || (ra == rb && a < b);
    });
}

// Shares `space` over the track sets in `order` as browsers do: in the order of their rooms in all, each set
// takes its tracks' part of the space left, up to its room, and `grow(set, take)` gives it that. `tracks` is
// the number of tracks the sets hold in all. Returns the space left.
template <typename Room, typename Grow>
float share_by_room(GridAxis& axis, std::vector<std::size_t>& order, float tracks, float space, Room room,
                    Grow grow) {
    sort_by_room(order, room);
    for (std::size_t i : order) {
        TrackSet& t = axis.sets[i];
        const float share = tracks == t.count ? space : space * t.count / tracks;
        const float take = f32_min(share, room(i));
        grow(t, take);
        space -= take;
        tracks -= t.count;
    }
    return space;
}

// css-grid-2 §12.5.1: distributing extra space across spanned tracks, for one item. `affected` picks the
// tracks whose size grows, `beyond` those that grow past their limits once every track is frozen. With
// `by_flex`, space goes to flexible tracks in proportion to their flex factors.
template <typename Affected, typename Beyond>
void distribute_extra_space(GridAxis& axis, const SpanContribution& item, float contribution, Affects which,
                            Affected affected, Beyond beyond, bool by_flex, bool fit_content_limited) {
    const std::size_t begin = item.set_begin, end = item.set_end;
    // 1. Find the space to distribute: the size contribution less the spanned tracks' affected sizes
    // (infinite growth limits as base sizes) and the gutters between them.
    float used = axis.gaps_between(item.tracks);
    bool any = false;
    for (std::size_t i = begin; i < end; ++i) {
        const TrackSet& t = axis.sets[i];
        used += affected_size(t, which) * t.count;
        if (affected(t)) any = true;
    }
    if (!any) return;
    // Every affected track takes part in step 3, with a planned increase of 0 when there is nothing to
    // distribute: an infinite growth limit becomes finite all the same.
    for (std::size_t i = begin; i < end; ++i) {
        if (affected(axis.sets[i])) axis.touch(i);
    }
    float space = contribution - used;
    if (!(space > 0)) return;

    float flex_sum = 0;
    if (by_flex) {
        for (std::size_t i = begin; i < end; ++i) {
            if (affected(axis.sets[i])) flex_sum += axis.sets[i].flex * axis.sets[i].count;
        }
    }
    const bool weighted = by_flex && flex_sum > 0;
    auto weight = [&](const TrackSet& t) { return weighted ? t.flex : 1.0f; };
    auto limit_of = [&](const TrackSet& t) {
        // For base sizes the limit is the growth limit. AD-HOC: css-grid-2 §12.5.1 caps it by a fit-content()
        // argument; browsers do not, so a spanning item's space fills a fit-content() track past its argument
        // before any beyond-limits distribution reaches the other tracks.
        if (which == Affects::BaseSize) return t.limit;
        // For growth limits, a finite limit that is not infinitely growable, else the fit-content() argument.
        if (std::isfinite(t.limit) && !t.infinitely_growable) return t.limit;
        if (fit_content_limited && t.max_kind == MaxTrackSizing::Kind::FitContent) {
            return f32_max(t.max_fixed, t.base);
        }
        return kInfinity;
    };
    auto no_limit = [&](const TrackSet& t) {
        if (which == Affects::GrowthLimit && fit_content_limited &&
            t.max_kind == MaxTrackSizing::Kind::FitContent) {
            return f32_max(t.max_fixed, t.base);
        }
        return kInfinity;
    };
    for (std::size_t i = begin; i < end; ++i) {
        TrackSet& t = axis.sets[i];
        t.incurred = 0;
        t.frozen = !affected(t);
    }
    if (end - begin == 1 && !weighted) {
        // NOTE: an item in one track set (most items) takes the steps below without the working list: the
        // set, which is affected, takes the space up to its limit, then what is left beyond it, and the
        // arithmetic is the same as theirs.
        TrackSet& t = axis.sets[begin];
        auto take_up_to = [&](float limit) {
            if (!(t.count > 0) || !(limit - affected_size(t, which) - t.incurred > 0)) return;
            const float take = f32_min(space, (limit - affected_size(t, which) - t.incurred) * t.count);
            t.incurred += take / t.count;
            space -= take;
        };
        take_up_to(limit_of(t));
        if (space > 0) take_up_to(no_limit(t));
        t.planned = f32_max(t.planned, t.incurred);
        return;
    }

    // Shares `space` equally (or by flex factor) among the unfrozen tracks, freezing each at `limit`. Every
    // round freezes at least one set or gives out all the space.
    // AD-HOC: css-grid-2 §12.5.1 step 2 shares the space equally per track; browsers share it over track sets
    // as in maximize_tracks, in the order of their rooms in all, each set taking its tracks' part of the
    // space left, up to its room (grid/sizing/spanning-item-by-track-set.html).
    thread_local std::vector<std::size_t> order;
    auto share_out_by_set = [&](auto limit) {
        order.clear();
        float remaining = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.frozen || !(t.count > 0)) continue;
            if (!(limit(t) - affected_size(t, which) - t.incurred > 0)) continue;
            order.push_back(i);
            remaining += t.count;
        }
        auto room = [&](std::size_t i) {
            const TrackSet& t = axis.sets[i];
            return (limit(t) - affected_size(t, which) - t.incurred) * t.count;
        };
        space = share_by_room(axis, order, remaining, space, room,
                              [](TrackSet& t, float take) { t.incurred += take / t.count; });
    };
    auto share_out = [&](auto limit) {
        if (!weighted) {
            share_out_by_set(limit);
            return;
        }
        for (std::size_t round = 0; round <= end - begin && space > 0; ++round) {
            float total = 0;
            for (std::size_t i = begin; i < end; ++i) {
                if (!axis.sets[i].frozen) total += weight(axis.sets[i]) * axis.sets[i].count;
            }
            if (!(total > 0)) break;
            const float share = space / total;
            bool froze = false;
            for (std::size_t i = begin; i < end; ++i) {
                TrackSet& t = axis.sets[i];
                if (t.frozen) continue;
                const float room = limit(t) - affected_size(t, which) - t.incurred;
                if (share * weight(t) >= room) {
                    const float take = f32_max(room, 0);
                    t.incurred += take;
                    space -= take * t.count;
                    t.frozen = true;
                    froze = true;
                }
            }
            if (froze) continue;
            for (std::size_t i = begin; i < end; ++i) {
                TrackSet& t = axis.sets[i];
                if (!t.frozen) t.incurred += share * weight(t);
            }
            space = 0;
        }
    };
    // 2.1 Distribute space to base sizes up to limits.
    share_out(limit_of);
    // 2.2 Distribute space beyond limits: to the affected tracks `beyond` picks, else to all affected tracks.
    if (space > 0) {
        bool any_beyond = false;
        for (std::size_t i = begin; i < end; ++i) {
            TrackSet& t = axis.sets[i];
            t.frozen = !(affected(t) && beyond(t));
            if (!t.frozen) any_beyond = true;
        }
        if (!any_beyond) {
            for (std::size_t i = begin; i < end; ++i) axis.sets[i].frozen = !affected(axis.sets[i]);
        }
        share_out(no_limit);
    }
    // 3. Update the tracks' planned increases.
    for (std::size_t i = begin; i < end; ++i) {
        TrackSet& t = axis.sets[i];
        if (!affected(t)) continue;
        t.planned = f32_max(t.planned, t.incurred);
        axis.touch(i);
    }
}

// css-grid-2 §12.5.1 step 4: update the tracks' affected sizes by adding in the planned increases.
void apply_planned_increases(GridAxis& axis, Affects which, bool mark_infinitely_growable) {
    for (std::size_t i : axis.touched) {
        TrackSet& t = axis.sets[i];
        if (which == Affects::BaseSize) {
            t.base += t.planned;
        } else if (std::isinf(t.limit)) {
            t.limit = t.base + t.planned;
            if (mark_infinitely_growable) t.infinitely_growable = true;
        } else {
            t.limit += t.planned;
        }
        t.planned = 0;
        t.touched = false;
    }
    axis.touched.clear();
}

// css-grid-2 §12.4: initialize track sizes.
void initialize_track_sizes(GridAxis& axis) {
    for (TrackSet& t : axis.sets) {
        // A fixed min track sizing function gives the initial base size; an intrinsic one 0.
        t.base = t.min_kind == MinTrackSizing::Kind::Fixed ? t.min_fixed : 0.0f;
        // A fixed max gives the initial growth limit; an intrinsic or flexible one infinity.
        t.limit = t.has_fixed_max() ? t.max_fixed : kInfinity;
        // In all cases, if the growth limit is less than the base size, increase it to match.
        if (t.limit < t.base) t.limit = t.base;
        t.infinitely_growable = false;
        t.planned = t.incurred = 0;
        t.touched = false;
    }
    axis.touched.clear();
}

// css-grid-2 §12.5 step 2 and 3 for one group of items of equal span (or, with `flexible`, step 4 for all
// items that cross flexible tracks).
void increase_sizes_to_accommodate_items(SizingPass& p, std::span<const SpanContribution> group,
                                         bool flexible) {
    GridAxis& axis = p.axis;
    auto only = [&](auto pred) {
        return [pred, flexible](const TrackSet& t) { return (!flexible || t.is_flexible()) && pred(t); };
    };
    auto intrinsic_max = [](const TrackSet& t) { return t.has_intrinsic_max(); };
    auto max_content_max = [](const TrackSet& t) { return t.has_max_content_max(); };
    // One step: each item's contribution distributed over the tracks `affected` picks, then the planned
    // increases applied. NOTE: a step that no track of the axis takes part in changes nothing and is skipped.
    auto step = [&](auto contribution, Affects which, auto affected, auto beyond, bool by_flex,
                    bool fit_content_limited, bool mark_infinitely_growable) {
        if (std::none_of(axis.sets.begin(), axis.sets.end(), affected)) return;
        for (const SpanContribution& item : group) {
            distribute_extra_space(axis, item, contribution(item), which, affected, beyond, by_flex,
                                   fit_content_limited);
        }
        apply_planned_increases(axis, which, mark_infinitely_growable);
    };
    auto minimum = [](const SpanContribution& item) { return item.minimum; };
    auto min_content = [](const SpanContribution& item) { return item.min_content; };
    auto max_content = [](const SpanContribution& item) { return item.max_content; };

    // 1. For intrinsic minimums: the minimum contributions (the limited min-content contributions under an
    // intrinsic sizing constraint) into tracks with an intrinsic min track sizing function.
    // AD-HOC: browsers use the minimum contributions under an intrinsic sizing constraint too (a scroll
    // container adds nothing to a grid's min-content size).
    step(minimum, Affects::BaseSize, only([](const TrackSet& t) { return t.has_intrinsic_min(); }),
         intrinsic_max, flexible, false, false);
    // 2. For content-based minimums: the min-content contributions into min-content and max-content minimums.
    step(min_content, Affects::BaseSize, only([](const TrackSet& t) {
             return t.min_kind == MinTrackSizing::Kind::MinContent ||
                    t.min_kind == MinTrackSizing::Kind::MaxContent;
         }),
         intrinsic_max, flexible, false, false);
    // 3. For max-content minimums: under a max-content constraint, the limited max-content contributions into
    // auto and max-content minimums; in all cases the max-content contributions into max-content minimums.
    // AD-HOC: browsers skip the first part: auto minimums keep their minimum contributions, the maximized
    // growth limits give the max-content size, and flexible tracks take it from the size of an fr
    // (css-grid-2 §12.7.1), so that a 0.5fr track holding a 110px scroll container is 55px wide.
    step(max_content, Affects::BaseSize,
         only([](const TrackSet& t) { return t.min_kind == MinTrackSizing::Kind::MaxContent; }),
         max_content_max, flexible, false, false);
    // 4. If any track's growth limit is now less than its base size, increase it to match.
    for (TrackSet& t : axis.sets) {
        if (t.limit < t.base) t.limit = t.base;
    }
    if (flexible) return;
    // 5. For intrinsic maximums: the min-content contributions into intrinsic max track sizing functions
    // (fit-content() tracks limited by their argument); limits that turn finite here are marked infinitely
    // growable.
    step(min_content, Affects::GrowthLimit, intrinsic_max, intrinsic_max, false, true, true);
    // 6. For max-content maximums: the max-content contributions into max-content maximums, fit-content()
    // tracks limited by their argument.
    step(max_content, Affects::GrowthLimit, max_content_max, max_content_max, false, true, false);
    for (TrackSet& t : axis.sets) t.infinitely_growable = false;
}

// css-grid-2 §12.5: resolve intrinsic track sizes.
template <typename Measure>
void resolve_intrinsic_track_sizes(SizingPass& p, std::vector<GridItem>& items, const Measure& measure) {
    GridAxis& axis = p.axis;
    const int a = p.a;
    // The items that span at least one intrinsically sized track; items in fixed tracks need no measuring.
    std::vector<SpanContribution>& by_span = axis.by_span;
    std::vector<SpanContribution>& flexible = axis.flexible;
    by_span.clear();
    flexible.clear();
    for (GridItem& item : items) {
        bool intrinsic = false;
        // The steps below read the max-content contribution only for these tracks.
        bool max_content_read = false;
        for (std::size_t s = item.set_begin[a]; s < item.set_end[a]; ++s) {
            const TrackSet& t = axis.sets[s];
            if (t.has_intrinsic_min() || t.has_intrinsic_max()) intrinsic = true;
            if (t.min_kind == MinTrackSizing::Kind::MaxContent || t.has_max_content_max())
                max_content_read = true;
        }
        if (!intrinsic) continue;
        measure(item, max_content_read);
        (item.crosses_flexible[a] ? flexible : by_span)
            .push_back({item.set_begin[a], item.set_end[a], item.tracks[a], item.min_content[a],
                        item.max_content[a], item.minimum[a]});
    }
    // 1. Shim baseline-aligned items: done when the row contributions are measured.
    // 2 and 3. Size tracks to fit non-spanning items, then increase sizes to accommodate spanning items
    // crossing content-sized tracks, incrementally for items with greater spans.
    auto by_tracks = [](const SpanContribution& x, const SpanContribution& y) { return x.tracks < y.tracks; };
    if (!std::is_sorted(by_span.begin(), by_span.end(), by_tracks))
        std::stable_sort(by_span.begin(), by_span.end(), by_tracks);
    for (std::size_t g = 0; g < by_span.size();) {
        std::size_t h = g;
        while (h < by_span.size() && by_span[h].tracks == by_span[g].tracks) ++h;
        increase_sizes_to_accommodate_items(p, std::span<const SpanContribution>(by_span).subspan(g, h - g),
                                            false);
        g = h;
    }
    // 4. Increase sizes to accommodate spanning items crossing flexible tracks, all together, into the
    // flexible tracks only.
    if (!flexible.empty()) increase_sizes_to_accommodate_items(p, flexible, true);
    // 5. If any track still has an infinite growth limit, set it to its base size.
    for (TrackSet& t : axis.sets) {
        if (std::isinf(t.limit)) t.limit = t.base;
    }
}

// Shares `free_space` equally among the base sizes of the sets `pick` selects, each up to `limit`.
template <typename Pick, typename Limit>
void grow_base_sizes_equally(GridAxis& axis, float free_space, Pick pick, Limit limit) {
    for (TrackSet& t : axis.sets) t.frozen = !pick(t);
    for (std::size_t round = 0; round <= axis.sets.size() && free_space > 0; ++round) {
        float total = 0;
        for (const TrackSet& t : axis.sets) {
            if (!t.frozen) total += t.count;
        }
        if (!(total > 0)) break;
        const float share = free_space / total;
        bool froze = false;
        for (TrackSet& t : axis.sets) {
            if (t.frozen) continue;
            const float room = limit(t) - t.base;
            if (share >= room) {
                const float take = f32_max(room, 0);
                t.base += take;
                free_space -= take * t.count;
                t.frozen = true;
                froze = true;
            }
        }
        if (froze) continue;
        for (TrackSet& t : axis.sets) {
            if (!t.frozen) t.base += share;
        }
        free_space = 0;
    }
}

// Grows the base sizes of the sets `pick` selects by `free_space`, as browsers share it (see
// maximize_tracks): in the order of each set's room to its growth limits in all, each set takes its tracks'
// equal part of the space left, up to that room. Returns the space left.
template <typename Pick>
float grow_base_sizes_by_set(GridAxis& axis, float free_space, Pick pick) {
    thread_local std::vector<std::size_t> order;
    order.clear();
    float remaining = 0;
    for (std::size_t i = 0; i < axis.sets.size(); ++i) {
        const TrackSet& t = axis.sets[i];
        if (pick(t) && t.count > 0 && t.limit > t.base) {
            order.push_back(i);
            remaining += t.count;
        }
    }
    auto room = [&](std::size_t i) { return (axis.sets[i].limit - axis.sets[i].base) * axis.sets[i].count; };
    return share_by_room(axis, order, remaining, free_space, room,
                         [](TrackSet& t, float take) { t.base += take / t.count; });
}

// css-grid-2 §12.6: maximize tracks. With positive free space, it goes equally to the base sizes up to the
// growth limits; infinite under a max-content constraint, none under a min-content one.
void maximize_tracks(SizingPass& p) {
    GridAxis& axis = p.axis;
    std::optional<float> available = p.space.as_option();
    if (!available && p.space.kind == AvailableSpace::Kind::MinContent) return;
    // AD-HOC: browsers grow the tracks of an indefinite grid to their growth limits even past its max size.
    if (!available) {
        for (TrackSet& t : axis.sets) t.base = f32_max(t.base, t.limit);
        return;
    }
    // AD-HOC: browsers share the free space out over track sets, not tracks: in the order of each set's room
    // to its growth limits in all, a set takes its tracks' equal part of the space left, up to that room, and
    // what it cannot take goes to the sets after it only through their equal parts. With 418 px over a set of
    // three rows with 104 px of room each and a row with 106 px, the three take 312 px and the fourth row
    // 104.5 px, its quarter, not the 106 px the W3C text gives it (grid/sizing/maximize-by-track-set.html).
    // FIXME: browsers' sets are not quite ours: they do not split at absolutely positioned children's lines,
    // and they keep the tracks of one repeat() position in a run of items' lines as one set even when the run
    // ends within a repetition (repeat(2, A B) with an item over three tracks: tracks 1 and 3 share a set).
    const float free_space = *available - grid_size(axis);
    if (free_space > 0) grow_base_sizes_by_set(axis, free_space, [](const TrackSet&) { return true; });
}

// css-grid-2 §12.7.1: find the size of an fr over the sets [begin, end) (`tracks` tracks) filling `space`.
float find_the_size_of_an_fr(GridAxis& axis, std::size_t begin, std::size_t end, std::int64_t tracks,
                             float space) {
    for (std::size_t i = begin; i < end; ++i) axis.sets[i].frozen = !axis.sets[i].is_flexible();
    float hypothetical = 0;
    for (std::size_t round = 0; round <= end - begin; ++round) {
        // Let leftover space be the space to fill minus the base sizes of the non-flexible grid tracks.
        float leftover = space - axis.gaps_between(tracks);
        float flex_sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const TrackSet& t = axis.sets[i];
            if (t.frozen)
                leftover -= t.base * t.count;
            else
                flex_sum += t.flex * t.count;
        }
        // Let flex factor sum be the sum of the flex factors of the flexible tracks; if less than 1, 1.
        if (flex_sum < 1) flex_sum = 1;
        hypothetical = leftover / flex_sum;
        // If the product of the hypothetical fr size and a flexible track's flex factor is less than the
        // track's base size, restart treating all such tracks as inflexible.
        // NOTE: a product equal to the base size but for float rounding is not less: sizing the rows again
        // in the height their sum gave must not freeze the track that set the fr size, which can raise
        // the remaining flex factors to 1 and move free space to other tracks.
        bool restart = false;
        for (std::size_t i = begin; i < end; ++i) {
            TrackSet& t = axis.sets[i];
            if (!t.frozen && hypothetical * t.flex < t.base * (1 - 1e-5f)) {
                t.frozen = true;
                restart = true;
            }
        }
        if (!restart) break;
    }
    return f32_max(finite_or_zero(hypothetical), 0);
}

// css-grid-2 §12.7: expand flexible tracks.
template <typename Measure>
void expand_flexible_tracks(SizingPass& p, std::vector<GridItem>& items, const Measure& measure) {
    GridAxis& axis = p.axis;
    const int a = p.a;
    bool any_flexible = false;
    for (const TrackSet& t : axis.sets) any_flexible |= t.is_flexible();
    if (!any_flexible) return;
    // If the free space is zero or the grid is sized under a min-content constraint, the flex fraction is 0.
    if (p.space.kind == AvailableSpace::Kind::MinContent) return;
    auto fraction_for = [&](float space) {
        return find_the_size_of_an_fr(axis, 0, axis.sets.size(), axis.visible_tracks, space);
    };
    float fraction = 0;
    if (p.space.is_definite()) {
        if (!(p.space.value - grid_size(axis) > 0)) return;
        // Otherwise, if the free space is definite, the flex fraction is the size of an fr filling the
        // available grid space.
        fraction = fraction_for(p.space.value);
    } else {
        // Otherwise the largest of: each flexible track's base size divided by its flex factor (when above
        // 1), and for each item crossing flexible tracks the size of an fr filling its max-content
        // contribution over its tracks.
        for (const TrackSet& t : axis.sets) {
            if (t.is_flexible()) fraction = f32_max(fraction, t.flex > 1 ? t.base / t.flex : t.base);
        }
        for (GridItem& item : items) {
            if (!item.crosses_flexible[a]) continue;
            measure(item, true);
            fraction = f32_max(fraction, find_the_size_of_an_fr(axis, item.set_begin[a], item.set_end[a],
                                                                item.tracks[a], item.max_content[a]));
        }
        // If this fraction makes the grid smaller than the container's min size, redo with that size as the
        // space to fill.
        // AD-HOC: css-grid-2 §12.7.1 redoes it with the max size too when the grid would be larger. Browsers
        // do not: they clamp the container's intrinsic size afterwards, which keeps flex factors summing
        // below 1 from leaving it narrower than its max size (grid/sizing/fr-sum-below-one-max-width.html).
        float size = axis.gaps_between(axis.visible_tracks);
        for (const TrackSet& t : axis.sets)
            size += (t.is_flexible() ? f32_max(t.base, fraction * t.flex) : t.base) * t.count;
        if (p.flexible_fill_min && p.min_inner && size < *p.min_inner) fraction = fraction_for(*p.min_inner);
    }
    // For each flexible track, if the product of the flex fraction and its flex factor is greater than its
    // base size, set its base size to that product.
    for (TrackSet& t : axis.sets) {
        if (t.is_flexible() && fraction * t.flex > t.base) t.base = fraction * t.flex;
    }
}

// css-grid-2 §12.8: stretch auto tracks. With content distribution normal or stretch, positive definite
// free space goes equally to the tracks with an auto max track sizing function (the min size gives the free
// space of an indefinite grid).
// AD-HOC: under a min-content constraint browsers leave the free space at zero, as in maximize_tracks, so the
// min size does not stretch the tracks there (grid/sizing/min-content-stretch-min-width.html).
void expand_stretched_auto_tracks(SizingPass& p, std::optional<AlignContent> distribution) {
    if (distribution && *distribution != AlignContent::Stretch) return;
    if (p.space.kind == AvailableSpace::Kind::MinContent) return;
    std::optional<float> available = p.space.as_option();
    if (!available) available = p.min_inner;
    if (!available) return;
    float free_space = *available - grid_size(p.axis);
    if (!(free_space > 0)) return;
    auto is_auto = [](const TrackSet& t) { return t.max_kind == MaxTrackSizing::Kind::Auto; };
    // AD-HOC: browsers first grow the auto tracks to their growth limits, as in maximize_tracks, and share
    // only what is left equally (grid/sizing/stretch-to-limits-first.html).
    free_space = grow_base_sizes_by_set(p.axis, free_space, is_auto);
    if (!(free_space > 0)) return;
    grow_base_sizes_equally(p.axis, free_space, is_auto, [](const TrackSet&) { return kInfinity; });
}

// css-grid-2 §12.3: the track sizing algorithm.
template <typename Measure>
void size_tracks(SizingPass& p, std::vector<GridItem>& items, std::optional<AlignContent> distribution,
                 const Measure& measure) {
    // 1. Initialize Track Sizes (§12.4).
    initialize_track_sizes(p.axis);
    // 2. Resolve Intrinsic Track Sizes (§12.5).
    resolve_intrinsic_track_sizes(p, items, measure);
    // 3. Maximize Tracks (§12.6).
    maximize_tracks(p);
    // 4. Expand Flexible Tracks (§12.7).
    expand_flexible_tracks(p, items, measure);
    // 5. Expand Stretched auto Tracks (§12.8).
    expand_stretched_auto_tracks(p, distribution);
}

}  // namespace

void run_track_sizing_algorithm(SizingPass& p, std::vector<GridItem>& items,
                                std::optional<AlignContent> distribution,
                                const ColumnContributions& measure) {
    size_tracks(p, items, distribution, measure);
}

void run_track_sizing_algorithm(SizingPass& p, std::vector<GridItem>& items,
                                std::optional<AlignContent> distribution, const RowContributions& measure) {
    size_tracks(p, items, distribution, measure);
}

}  // namespace box_layout::grid
