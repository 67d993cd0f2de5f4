#pragma once
// The style of one box (`BoxStyle`) and its value kinds. The host fills every field for every node; a
// default-constructed style is the CSS initial style, except that box-sizing defaults to border-box.
//
// Equality is exact, to the bit: the host compares a new style with the stored one before writing, and a
// NaN that was written once must compare equal to itself the next time.

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "box-layout/geometry.h"

namespace box_layout {

// Opaque, pointer-sized identity of a host-owned calc() expression. The engine never interprets it: it asks
// the host's `resolve_calc(handle, basis)` whenever it resolves the length against a basis.
using CalcHandle = std::uintptr_t;

inline bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_bits(std::optional<float> a, std::optional<float> b) {
    return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

// <length-percentage>: px, a percentage stored as a fraction (50% is 0.5), or a calc handle.
struct LengthPercentage {
    enum class Kind : std::uint8_t { Length, Percent, Calc };
    Kind kind = Kind::Length;
    float value = 0;  // px for Length, fraction for Percent
    CalcHandle calc = 0;

    static LengthPercentage length(float px) { return {Kind::Length, px, 0}; }
    static LengthPercentage percent(float fraction) { return {Kind::Percent, fraction, 0}; }
    static LengthPercentage from_calc(CalcHandle h) { return {Kind::Calc, 0, h}; }
    bool operator==(const LengthPercentage& o) const {
        return kind == o.kind && same_bits(value, o.value) && calc == o.calc;
    }
};

// <length-percentage> | auto. Also used for sizes (`Dimension`): auto there means "no limit" for max sizes.
struct LengthPercentageAuto {
    enum class Kind : std::uint8_t { Length, Percent, Calc, Auto };
    Kind kind = Kind::Auto;
    float value = 0;
    CalcHandle calc = 0;

    static LengthPercentageAuto length(float px) { return {Kind::Length, px, 0}; }
    static LengthPercentageAuto percent(float fraction) { return {Kind::Percent, fraction, 0}; }
    static LengthPercentageAuto from_calc(CalcHandle h) { return {Kind::Calc, 0, h}; }
    static LengthPercentageAuto auto_() { return {Kind::Auto, 0, 0}; }
    bool is_auto() const { return kind == Kind::Auto; }
    bool operator==(const LengthPercentageAuto& o) const {
        return kind == o.kind && same_bits(value, o.value) && calc == o.calc;
    }
};
using Dimension = LengthPercentageAuto;

enum class Display : std::uint8_t { Block, Flex, Grid, None };
enum class BoxSizing : std::uint8_t { BorderBox, ContentBox };
// Static arrives as Relative with auto insets and must behave exactly like static then.
enum class Position : std::uint8_t { Relative, Absolute };
// Scroll and auto arrive as Hidden; scrollbars take no room.
enum class Overflow : std::uint8_t { Visible, Clip, Hidden };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
enum class GridAutoFlow : std::uint8_t { Row, Column, RowDense, ColumnDense };

// justify-content and align-content. Unset (std::nullopt) means `normal`.
enum class AlignContent : std::uint8_t {
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Stretch,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
using JustifyContent = AlignContent;
// align-items, justify-items, align-self, justify-self. Unset means `normal`.
enum class AlignItems : std::uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
using JustifyItems = AlignItems;
using AlignSelf = AlignItems;
using JustifySelf = AlignItems;

// The minimum of a track sizing function: <length-percentage>, auto, min-content or max-content.
struct MinTrackSizing {
    enum class Kind : std::uint8_t { Fixed, Auto, MinContent, MaxContent };
    Kind kind = Kind::Auto;
    LengthPercentage fixed{};

    static MinTrackSizing length(LengthPercentage lp) { return {Kind::Fixed, lp}; }
    static MinTrackSizing auto_() { return {Kind::Auto, {}}; }
    static MinTrackSizing min_content() { return {Kind::MinContent, {}}; }
    static MinTrackSizing max_content() { return {Kind::MaxContent, {}}; }
    bool operator==(const MinTrackSizing& o) const { return kind == o.kind && fixed == o.fixed; }
};

// The maximum of a track sizing function: the minimum's kinds, n fr, or fit-content(<length-percentage>).
struct MaxTrackSizing {
    enum class Kind : std::uint8_t { Fixed, Auto, MinContent, MaxContent, Fr, FitContent };
    Kind kind = Kind::Auto;
    LengthPercentage fixed{};  // the length for Fixed, the limit for FitContent
    float fr = 0;              // for Fr

    static MaxTrackSizing length(LengthPercentage lp) { return {Kind::Fixed, lp, 0}; }
    static MaxTrackSizing auto_() { return {Kind::Auto, {}, 0}; }
    static MaxTrackSizing min_content() { return {Kind::MinContent, {}, 0}; }
    static MaxTrackSizing max_content() { return {Kind::MaxContent, {}, 0}; }
    static MaxTrackSizing flex(float fr) { return {Kind::Fr, {}, fr}; }
    static MaxTrackSizing fit_content(LengthPercentage limit) { return {Kind::FitContent, limit, 0}; }
    bool operator==(const MaxTrackSizing& o) const {
        return kind == o.kind && fixed == o.fixed && same_bits(fr, o.fr);
    }
};

struct TrackSizing {
    MinTrackSizing min{};
    MaxTrackSizing max{};
    static TrackSizing fixed(LengthPercentage lp) {
        return {MinTrackSizing::length(lp), MaxTrackSizing::length(lp)};
    }
    static TrackSizing auto_() { return {}; }
    static TrackSizing flex(float fr) { return {MinTrackSizing::auto_(), MaxTrackSizing::flex(fr)}; }
    bool operator==(const TrackSizing&) const = default;
};

struct RepeatCount {
    enum class Kind : std::uint8_t { Count, AutoFill, AutoFit };
    Kind kind = Kind::Count;
    std::uint32_t count = 1;  // for Count
    bool operator==(const RepeatCount&) const = default;
};

// One entry of grid-template-columns/rows: a single track or repeat(count, tracks). Line names are not
// carried.
struct TemplateComponent {
    enum class Kind : std::uint8_t { Single, Repeat };
    Kind kind = Kind::Single;
    TrackSizing single{};             // for Single
    RepeatCount repeat{};             // for Repeat
    std::vector<TrackSizing> tracks;  // for Repeat

    static TemplateComponent track(TrackSizing t) { return {Kind::Single, t, {}, {}}; }
    static TemplateComponent repetition(RepeatCount count, std::vector<TrackSizing> tracks) {
        return {Kind::Repeat, {}, count, std::move(tracks)};
    }
    bool operator==(const TemplateComponent&) const = default;
};

// One end of a grid placement: auto, a line number (0 is treated as auto; negative counts from the end)
// or span n.
struct GridLine {
    enum class Kind : std::uint8_t { Auto, Line, Span };
    Kind kind = Kind::Auto;
    std::int16_t value = 0;
    static GridLine auto_() { return {}; }
    static GridLine line(std::int16_t n) { return {Kind::Line, n}; }
    static GridLine span(std::int16_t n) { return {Kind::Span, n}; }
    bool operator==(const GridLine&) const = default;
};

struct GridPlacement {
    GridLine start{};
    GridLine end{};
    bool operator==(const GridPlacement&) const = default;
};

// A width given by a content keyword (css-sizing-3 §3.2) other than fit-content, which block flow and grid
// alignment already give an automatic width.
enum class ContentWidth : std::uint8_t { None, MinContent, MaxContent };

struct BoxStyle {
    Display display = Display::Block;
    BoxSizing box_sizing = BoxSizing::BorderBox;
    Position position = Position::Relative;
    Rect<LengthPercentageAuto> inset{};  // all auto
    Size<Dimension> size{};
    Size<Dimension> min_size{};
    Size<Dimension> max_size{};
    std::optional<float> aspect_ratio;  // width / height, of the box that box_sizing names
    // With an auto `size.width`: the box is as wide as its min-content or max-content width wherever its
    // parent leaves its width to it (measured, shrink-to-fit or aligned), even past the room it is given.
    ContentWidth content_width = ContentWidth::None;
    Rect<LengthPercentageAuto> margin{LengthPercentageAuto::length(0), LengthPercentageAuto::length(0),
                                      LengthPercentageAuto::length(0), LengthPercentageAuto::length(0)};
    Rect<LengthPercentage> padding{};
    Rect<float> border{};  // used widths in px
    Point<Overflow> overflow{};
    float scrollbar_width = 0;  // carried for the host; scrollbars take no room

    // Flexbox.
    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0;
    float flex_shrink = 1;
    Dimension flex_basis{};  // auto

    // Alignment (Box Alignment 3). Unset means `normal`, resolved per layout mode.
    std::optional<JustifyContent> justify_content;
    std::optional<AlignContent> align_content;
    std::optional<AlignItems> align_items;
    std::optional<JustifyItems> justify_items;
    std::optional<AlignSelf> align_self;
    std::optional<JustifySelf> justify_self;
    Size<LengthPercentage> gap{};  // width: column gap (horizontal), height: row gap (vertical)

    // Grid.
    std::vector<TemplateComponent> grid_template_columns;
    std::vector<TemplateComponent> grid_template_rows;
    std::vector<TrackSizing> grid_auto_columns;  // cycles; empty means auto
    std::vector<TrackSizing> grid_auto_rows;
    GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
    GridPlacement grid_column{};
    GridPlacement grid_row{};

    // In block flow, size the box to fit-content instead of stretching it (inline-level boxes).
    bool shrink_to_fit = false;
    // A replaced element: natural size through measure, no stretch in block flow, `normal` behaving as
    // start in grid, replaced rules for the automatic minimum size.
    bool replaced = false;
    // The box establishes an independent block formatting context (CSS Display 3 §2: flow-root,
    // inline-block and other formatting-context roots that reach the platform as blocks): margins do not
    // collapse through its edges.
    bool formatting_root = false;
    // The box has clearance (CSS 2.2 §9.5.2), its amount already added to its top margin by the host: that
    // margin does not collapse with the margins before it or with the parent's top margin, and the box does
    // not let margins collapse through it into its parent's bottom margin, so it counts toward the parent's
    // height even when empty.
    bool has_clearance = false;
    // The box clears floats of its formatting context that end above where it stands, so it needs no
    // clearance: its top margin collapses with the margins before it as usual, but margins do not collapse
    // through it, so the margins before an empty box stay inside its parent (as Chromium lays it out, which
    // fixes the box's position against the floats it clears).
    bool clears_past_floats = false;
    // A table cell's declared width, which the host's table sizing moves here from `size.width`: the cell
    // lays out at automatic width, filling the columns it spans, and this width sizes those columns.
    Dimension table_cell_width{};  // auto

    bool operator==(const BoxStyle& o) const;
    bool is_scroll_container() const {
        return overflow.x == Overflow::Hidden || overflow.y == Overflow::Hidden;
    }
};

}  // namespace box_layout
