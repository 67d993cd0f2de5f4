#include "design-core/compute/layout_style.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace design_core {

namespace bl = box_layout;

// The largest length Chromium lays out: its layout unit is a 32-bit count of 1/64 px, and lengths
// saturate a few units below the end of that range.
constexpr float kLayoutLimitPx = 33554428.0f;

namespace {

// The absolute part of a sum: every unit but the percentage, in the order `Calc::value` adds them.
CalcTerm term_of(const Calc& sum, const LengthContext& c) {
    Calc absolute = sum;
    absolute.pct = 0;
    return CalcTerm{absolute.value(c, 0), sum.pct / 100.0f};
}

bool is_content_keyword(const Dim* d) {
    return d && (d->is(Dim::Kind::FitContent) || d->is(Dim::Kind::MinContent) || d->is(Dim::Kind::MaxContent));
}

// css-align-3: the content-distribution and self/items-alignment values box-layout takes; `normal`,
// `auto` and what a column does not take stay unset (box-layout resolves `normal` per layout mode).
std::optional<bl::AlignContent> content_alignment(const Align* a) {
    if (!a) return std::nullopt;
    switch (a->value) {
        case Align::Stretch: return bl::AlignContent::Stretch;
        case Align::Start:
        case Align::Left:
        case Align::SelfStart: return bl::AlignContent::Start;
        case Align::End:
        case Align::Right:
        case Align::SelfEnd: return bl::AlignContent::End;
        case Align::FlexStart: return bl::AlignContent::FlexStart;
        case Align::FlexEnd: return bl::AlignContent::FlexEnd;
        case Align::Center: return bl::AlignContent::Center;
        case Align::SpaceBetween: return bl::AlignContent::SpaceBetween;
        case Align::SpaceAround: return bl::AlignContent::SpaceAround;
        case Align::SpaceEvenly: return bl::AlignContent::SpaceEvenly;
        case Align::Auto:
        case Align::Normal:
        case Align::Baseline: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bl::AlignItems> items_alignment(const Align* a) {
    if (!a) return std::nullopt;
    switch (a->value) {
        case Align::Stretch: return bl::AlignItems::Stretch;
        case Align::Start:
        case Align::Left:
        case Align::SelfStart: return bl::AlignItems::Start;
        case Align::End:
        case Align::Right:
        case Align::SelfEnd: return bl::AlignItems::End;
        case Align::FlexStart: return bl::AlignItems::FlexStart;
        case Align::FlexEnd: return bl::AlignItems::FlexEnd;
        case Align::Center: return bl::AlignItems::Center;
        case Align::Baseline: return bl::AlignItems::Baseline;
        case Align::Auto:
        case Align::Normal:
        case Align::SpaceBetween:
        case Align::SpaceAround:
        case Align::SpaceEvenly: return std::nullopt;
    }
    return std::nullopt;
}

bl::Overflow overflow_of(const Overflow* o) {
    if (!o) return bl::Overflow::Visible;
    switch (o->value) {
        case Overflow::Visible: return bl::Overflow::Visible;
        case Overflow::Clip: return bl::Overflow::Clip;
        case Overflow::Hidden:
        case Overflow::Scroll:
        case Overflow::Auto: return bl::Overflow::Hidden;
    }
    return bl::Overflow::Visible;
}

bl::FlexDirection direction_of(const FlexDirection* d) {
    if (!d) return bl::FlexDirection::Row;
    switch (d->value) {
        case FlexDirection::Row: return bl::FlexDirection::Row;
        case FlexDirection::RowReverse: return bl::FlexDirection::RowReverse;
        case FlexDirection::Column: return bl::FlexDirection::Column;
        case FlexDirection::ColumnReverse: return bl::FlexDirection::ColumnReverse;
    }
    return bl::FlexDirection::Row;
}

bl::FlexWrap wrap_of(const FlexWrap* w) {
    if (!w) return bl::FlexWrap::NoWrap;
    switch (w->value) {
        case FlexWrap::NoWrap: return bl::FlexWrap::NoWrap;
        case FlexWrap::Wrap: return bl::FlexWrap::Wrap;
        case FlexWrap::WrapReverse: return bl::FlexWrap::WrapReverse;
    }
    return bl::FlexWrap::NoWrap;
}

bl::GridAutoFlow auto_flow_of(const GridAutoFlow* f) {
    if (!f) return bl::GridAutoFlow::Row;
    switch (f->value) {
        case GridAutoFlow::Row: return bl::GridAutoFlow::Row;
        case GridAutoFlow::Column: return bl::GridAutoFlow::Column;
        case GridAutoFlow::RowDense:
        case GridAutoFlow::Dense: return bl::GridAutoFlow::RowDense;
        case GridAutoFlow::ColumnDense: return bl::GridAutoFlow::ColumnDense;
    }
    return bl::GridAutoFlow::Row;
}

// A line number is a signed 16-bit number already; a span count is unsigned 16-bit and is cut to the
// largest span box-layout holds (far past any grid's track limit).
bl::GridLine grid_line_of(const GridPlace& p) {
    switch (p.kind) {
        case GridPlace::Kind::Auto: return bl::GridLine::auto_();
        case GridPlace::Kind::Line:
            return bl::GridLine::line(static_cast<std::int16_t>(
                std::clamp<std::int32_t>(p.number, std::numeric_limits<std::int16_t>::min(),
                                         std::numeric_limits<std::int16_t>::max())));
        case GridPlace::Kind::Span:
            return bl::GridLine::span(static_cast<std::int16_t>(
                std::clamp<std::int32_t>(p.number, 0, std::numeric_limits<std::int16_t>::max())));
    }
    return bl::GridLine::auto_();
}

bl::GridPlacement placement_of(const GridLine* g) {
    if (!g) return {};
    return bl::GridPlacement{grid_line_of(g->start), grid_line_of(g->end)};
}

bl::RepeatCount repeat_count_of(const RepeatCount& c) {
    switch (c.kind) {
        case RepeatCount::Kind::Count: return bl::RepeatCount{bl::RepeatCount::Kind::Count, c.count};
        case RepeatCount::Kind::AutoFill: return bl::RepeatCount{bl::RepeatCount::Kind::AutoFill, 1};
        case RepeatCount::Kind::AutoFit: return bl::RepeatCount{bl::RepeatCount::Kind::AutoFit, 1};
    }
    return {};
}

bl::LengthPercentageAuto with_auto(bl::LengthPercentage v) {
    switch (v.kind) {
        case bl::LengthPercentage::Kind::Length: return bl::LengthPercentageAuto::length(v.value);
        case bl::LengthPercentage::Kind::Percent: return bl::LengthPercentageAuto::percent(v.value);
        case bl::LengthPercentage::Kind::Calc: return bl::LengthPercentageAuto::from_calc(v.calc);
    }
    return bl::LengthPercentageAuto::auto_();
}

}  // namespace

float LayoutCalc::value(float basis) const {
    if (!op) return terms.empty() ? 0.0f : terms.front().value(basis);
    std::vector<float> values;
    values.reserve(terms.size());
    for (const CalcTerm& t : terms) values.push_back(t.value(basis));
    return apply_math_op(*op, values);
}

bool is_flex_or_grid(Display d) {
    return d == Display::Flex || d == Display::InlineFlex || d == Display::Grid || d == Display::InlineGrid;
}

bl::LengthPercentage ToLayoutStyle::store(LayoutCalc calc) {
    calcs.push_back(std::make_unique<LayoutCalc>(std::move(calc)));
    return bl::LengthPercentage::from_calc(calcs.back()->handle());
}

std::optional<bl::LengthPercentage> ToLayoutStyle::fold(const Dim& dim) {
    // A percentage becomes its fraction.
    if (dim.is(Dim::Kind::Pct)) return bl::LengthPercentage::percent(dim.number() / 100.0f);
    // A sum with a percentage: its absolute part is resolved now; with none left, the plain fraction.
    if (dim.is(Dim::Kind::Calc) && dim.sum().pct != 0) {
        CalcTerm term = term_of(dim.sum(), context);
        if (term.offset == 0) return bl::LengthPercentage::percent(term.factor);
        return store(LayoutCalc{{term}, std::nullopt});
    }
    // Min(), max() or clamp() with a percentage: one term per argument, the function's operator.
    if (dim.is(Dim::Kind::Math) && dim.fn().has_percent()) {
        LayoutCalc calc{{}, dim.fn().op};
        for (const Calc& arg : dim.fn().args) calc.terms.push_back(term_of(arg, context));
        return store(std::move(calc));
    }
    // Everything else resolves without a basis; the keywords give nothing. Lengths past the layout range
    // are held at its ends, as Chromium's fixed-point layout units saturate.
    if (auto px = dim.resolve(context, std::nullopt)) {
        if (std::isnan(*px)) return bl::LengthPercentage::length(0);
        return bl::LengthPercentage::length(std::clamp(*px, -kLayoutLimitPx, kLayoutLimitPx));
    }
    return std::nullopt;
}

bl::LengthPercentage ToLayoutStyle::lp(const Dim* dim) {
    if (!dim) return bl::LengthPercentage::length(0);
    // Paddings, gaps and track lengths take no negative value: a math function that comes out negative is
    // 0, and a sum with a percentage that can is held at 0 by max(0px, sum).
    if (dim->is(Dim::Kind::Calc) && dim->sum().pct != 0) {
        CalcTerm term = term_of(dim->sum(), context);
        if (term.offset < 0 || term.factor < 0) return store(LayoutCalc{{term, CalcTerm{}}, MathOp::Max});
    }
    bl::LengthPercentage folded = fold(*dim).value_or(bl::LengthPercentage::length(0));
    if (folded.kind != bl::LengthPercentage::Kind::Calc) folded.value = std::max(folded.value, 0.0f);
    return folded;
}

bl::LengthPercentageAuto ToLayoutStyle::lpa(const Dim* dim, bool unset_is_auto) {
    if (!dim) return unset_is_auto ? bl::LengthPercentageAuto::auto_() : bl::LengthPercentageAuto::length(0);
    if (dim->is_auto()) return bl::LengthPercentageAuto::auto_();
    auto folded = fold(*dim);
    return folded ? with_auto(*folded) : bl::LengthPercentageAuto::auto_();
}

bl::Dimension ToLayoutStyle::dimension(const Dim* dim) {
    if (!dim) return bl::Dimension::auto_();
    auto folded = fold(*dim);
    // A size takes no negative value. AD-HOC: a sum with a percentage keeps its one-term record (box-layout
    // holds a size's result at its padding and border), so only plain results are held at 0 here.
    if (folded && folded->kind != bl::LengthPercentage::Kind::Calc) folded->value = std::max(folded->value, 0.0f);
    return folded ? with_auto(*folded) : bl::Dimension::auto_();
}

bl::TrackSizing ToLayoutStyle::track(const Track& t) {
    return std::visit(
        [&](const auto& size) -> bl::TrackSizing {
            using T = std::decay_t<decltype(size)>;
            if constexpr (std::is_same_v<T, Track::Length>) {
                return bl::TrackSizing::fixed(lp(&size.length));
            } else if constexpr (std::is_same_v<T, Track::Fr>) {
                return bl::TrackSizing::flex(size.fr);
            } else if constexpr (std::is_same_v<T, Track::Auto>) {
                return bl::TrackSizing::auto_();
            } else if constexpr (std::is_same_v<T, Track::MinContent>) {
                return {bl::MinTrackSizing::min_content(), bl::MaxTrackSizing::min_content()};
            } else if constexpr (std::is_same_v<T, Track::MaxContent>) {
                return {bl::MinTrackSizing::max_content(), bl::MaxTrackSizing::max_content()};
            } else if constexpr (std::is_same_v<T, Track::FitContent>) {
                // AD-HOC: box-layout takes a fit-content limit as px or a percentage, so a limit that
                // would need a calc record keeps only its absolute part (the sum against a basis of 0).
                const Dim& limit = size.limit;
                bool needs_record = (limit.is(Dim::Kind::Calc) && limit.sum().pct != 0 &&
                                     term_of(limit.sum(), context).offset != 0) ||
                                    (limit.is(Dim::Kind::Math) && limit.fn().has_percent());
                bl::LengthPercentage max =
                    needs_record ? bl::LengthPercentage::length(limit.resolve(context, 0.0f).value_or(0))
                                 : fold(limit).value_or(bl::LengthPercentage::length(0));
                return {bl::MinTrackSizing::auto_(), bl::MaxTrackSizing::fit_content(max)};
            } else {
                return {track(*size.min).min, track(*size.max).max};
            }
        },
        t.size);
}

std::vector<bl::TrackSizing> ToLayoutStyle::auto_tracks(const GridTracks* tracks) {
    std::vector<bl::TrackSizing> out;
    if (!tracks) return out;
    for (const TrackEntry& e : tracks->entries) {
        if (const Track* t = std::get_if<Track>(&e)) out.push_back(track(*t));
    }
    return out;
}

std::vector<bl::TemplateComponent> ToLayoutStyle::template_tracks(const GridTracks* tracks) {
    std::vector<bl::TemplateComponent> out;
    if (!tracks) return out;
    out.reserve(tracks->entries.size());
    for (const TrackEntry& e : tracks->entries) {
        if (const Track* t = std::get_if<Track>(&e)) {
            out.push_back(bl::TemplateComponent::track(track(*t)));
        } else {
            const TrackRepeat& r = std::get<TrackRepeat>(e);
            std::vector<bl::TrackSizing> pattern;
            pattern.reserve(r.tracks.size());
            for (const Track& t : r.tracks) pattern.push_back(track(t));
            out.push_back(bl::TemplateComponent::repetition(repeat_count_of(r.count), std::move(pattern)));
        }
    }
    return out;
}

bl::BoxStyle ToLayoutStyle::box_style(const LayoutFacts& n) {
    bl::BoxStyle s;
    fill_box_style(n, s);
    return s;
}

void ToLayoutStyle::fill_box_style(const LayoutFacts& n, bl::BoxStyle& s) {
    const DeclaredStyle& d = n.declared;
    bool parent_flex_or_grid = is_flex_or_grid(n.parent_display);
    bool out_of_flow = n.position == Position::Absolute || n.position == Position::Fixed;

    // Display: a text, image or vector leaf is a block (or none); an element maps its outer display
    //    away (css-display-3 §2: inline-flex lays out its contents as flex does).
    if (n.display == Display::None) {
        s.display = bl::Display::None;
    } else if (n.kind != NodeKind::Frame) {
        s.display = bl::Display::Block;
    } else if (n.display == Display::Flex || n.display == Display::InlineFlex) {
        s.display = bl::Display::Flex;
    } else if (n.display == Display::Grid || n.display == Display::InlineGrid) {
        s.display = bl::Display::Grid;
    } else {
        s.display = bl::Display::Block;
    }

    // Box sizing: border-box unless content-box is declared.
    const BoxSizing* sizing = d.box_sizing();
    s.box_sizing = sizing && *sizing == BoxSizing::ContentBox ? bl::BoxSizing::ContentBox : bl::BoxSizing::BorderBox;

    // Position: out-of-flow boxes and floats are absolute (the float pass places floats).
    s.position = out_of_flow || n.floated ? bl::Position::Absolute : bl::Position::Relative;

    // Insets only for relative, absolute and fixed boxes (css-position-3 §3: a sticky box's insets
    //    are not relative offsets in layout).
    if (n.position == Position::Relative || out_of_flow) {
        s.inset.top = lpa(d.top(), true);
        s.inset.right = lpa(d.right(), true);
        s.inset.bottom = lpa(d.bottom(), true);
        s.inset.left = lpa(d.left(), true);
    }

    // Sizes.
    const Dim* width = d.width();
    const Dim* height = d.height();
    if (width || height) s.size = {dimension(width), dimension(height)};
    // css-sizing-3 §3.2: a min-content or max-content width is the box's own content width, past the room
    //     its parent gives it (fit-content needs no mark: block flow and grid alignment give it already).
    //     An item of a flex row with a max-content width flexes as one of automatic width, as Chromium's
    //     do: its flex base size is that width and its automatic minimum its min-content width.
    const bool flex_row_item = (n.parent_display == Display::Flex || n.parent_display == Display::InlineFlex) &&
                               (n.parent_flex_direction == FlexDirection::Row ||
                                n.parent_flex_direction == FlexDirection::RowReverse);
    if (width && width->is(Dim::Kind::MinContent)) s.content_width = bl::ContentWidth::MinContent;
    if (width && width->is(Dim::Kind::MaxContent) && !flex_row_item) s.content_width = bl::ContentWidth::MaxContent;
    if (d.any(Longhand::MinWidth, Longhand::MinHeight, Longhand::MaxWidth, Longhand::MaxHeight)) {
        s.min_size = {dimension(d.min_width()), dimension(d.min_height())};
        s.max_size = {dimension(d.max_width()), dimension(d.max_height())};
    }

    // Aspect ratio.
    if (const AspectRatio* ratio = d.aspect_ratio()) s.aspect_ratio = ratio->ratio();

    // Margins: unset is 0, a declared auto stays auto. (Groups that nothing declares keep the
    //    defaults of `BoxStyle`, which are the values of their unset longhands.)
    if (d.any(Longhand::MarginTop, Longhand::MarginRight, Longhand::MarginBottom, Longhand::MarginLeft)) {
        s.margin.top = lpa(d.margin_top(), false);
        s.margin.right = lpa(d.margin_right(), false);
        s.margin.bottom = lpa(d.margin_bottom(), false);
        s.margin.left = lpa(d.margin_left(), false);
    }

    // Padding.
    if (d.any(Longhand::PaddingTop, Longhand::PaddingRight, Longhand::PaddingBottom, Longhand::PaddingLeft)) {
        s.padding.top = lp(d.padding_top());
        s.padding.right = lp(d.padding_right());
        s.padding.bottom = lp(d.padding_bottom());
        s.padding.left = lp(d.padding_left());
    }

    // Border: the used widths.
    s.border = {n.border_widths[3], n.border_widths[1], n.border_widths[0], n.border_widths[2]};

    // Overflow per axis; scrollbars take no room.
    s.overflow = {overflow_of(d.overflow_x()), overflow_of(d.overflow_y())};
    s.scrollbar_width = 0;

    // Flex.
    if (d.any(Longhand::FlexDirection, Longhand::FlexWrap, Longhand::FlexGrow, Longhand::FlexShrink,
              Longhand::FlexBasis)) {
        s.flex_direction = direction_of(d.flex_direction());
        s.flex_wrap = wrap_of(d.flex_wrap());
        if (const Number* grow = d.flex_grow()) s.flex_grow = grow->value;
        if (const Number* shrink = d.flex_shrink()) s.flex_shrink = shrink->value;
        s.flex_basis = dimension(d.flex_basis());
    }

    // Alignment.
    if (d.any(Longhand::JustifyContent, Longhand::AlignContent, Longhand::AlignItems, Longhand::JustifyItems,
              Longhand::AlignSelf, Longhand::JustifySelf)) {
        s.justify_content = content_alignment(d.justify_content());
        s.align_content = content_alignment(d.align_content());
        s.align_items = items_alignment(d.align_items());
        s.justify_items = items_alignment(d.justify_items());
        s.align_self = items_alignment(d.align_self());
        s.justify_self = items_alignment(d.justify_self());
    }

    // Gaps: column-gap runs horizontally, row-gap vertically.
    if (d.any(Longhand::ColumnGap, Longhand::RowGap)) s.gap = {lp(d.column_gap()), lp(d.row_gap())};

    // Grid.
    if (d.any(Longhand::GridTemplateColumns, Longhand::GridTemplateRows, Longhand::GridAutoColumns,
              Longhand::GridAutoRows, Longhand::GridAutoFlow, Longhand::GridColumn, Longhand::GridRow)) {
        if (const GridTracks* t = d.grid_template_columns()) s.grid_template_columns = template_tracks(t);
        if (const GridTracks* t = d.grid_template_rows()) s.grid_template_rows = template_tracks(t);
        if (const GridTracks* t = d.grid_auto_columns()) s.grid_auto_columns = auto_tracks(t);
        if (const GridTracks* t = d.grid_auto_rows()) s.grid_auto_rows = auto_tracks(t);
        s.grid_auto_flow = auto_flow_of(d.grid_auto_flow());
        s.grid_column = placement_of(d.grid_column());
        s.grid_row = placement_of(d.grid_row());
    }

    // Shrink-to-fit (css-sizing-3 §3): in block flow, inline-level elements and boxes sized by a
    //     content keyword take their fit-content width.
    bool inline_level = n.display == Display::Inline || n.display == Display::InlineBlock ||
                        n.display == Display::InlineFlex || n.display == Display::InlineGrid;
    s.shrink_to_fit =
        !parent_flex_or_grid && !out_of_flow && (is_content_keyword(width) || (n.element && inline_level));

    // Replaced content.
    s.replaced = n.kind == NodeKind::Image || n.kind == NodeKind::Svg;

    // Css-flexbox-1 §9.4 stretches an item with an automatic cross size only; a content-sized
    //     cross size is kept by aligning the item to the start.
    bool parent_flex = n.parent_display == Display::Flex || n.parent_display == Display::InlineFlex;
    bool stretching = n.parent_align_items == Align::Normal || n.parent_align_items == Align::Stretch;
    if (parent_flex && !s.align_self && stretching) {
        bool row = n.parent_flex_direction == FlexDirection::Row ||
                   n.parent_flex_direction == FlexDirection::RowReverse;
        if (is_content_keyword(row ? height : width)) s.align_self = bl::AlignSelf::FlexStart;
    }
    //     css-grid-2 §11.3 likewise stretches a grid item's automatic sizes only: a content-sized one is
    //     kept by aligning the item to the start of its area, where it takes its fit-content size; the
    //     grid's other justify-items values align it themselves; a min-content or max-content item takes
    //     its content width there (its `content_width`).
    bool parent_grid = n.parent_display == Display::Grid || n.parent_display == Display::InlineGrid;
    bool justify_stretching = n.parent_justify_items == Align::Normal || n.parent_justify_items == Align::Stretch;
    if (parent_grid && !out_of_flow) {
        if (!s.justify_self && justify_stretching && is_content_keyword(width)) s.justify_self = bl::JustifySelf::Start;
        if (!s.align_self && stretching && is_content_keyword(height)) s.align_self = bl::AlignSelf::Start;
    }
}

}  // namespace design_core
