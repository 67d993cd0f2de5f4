#pragma once
// The box-layout style of a node, converted from its computed CSS values. Lengths that need no
// percentage basis become px at once; a length that mixes a percentage with other units (or a min(),
// max() or clamp() with percentages) becomes a `LayoutCalc` that layout evaluates once the basis is
// known, and the box-layout value carries its handle. Floats reach box-layout as absolutely positioned
// boxes: the engine's float pass places them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "box-layout/style.h"
#include "design-core/css/grid.h"
#include "design-core/css/keywords.h"
#include "design-core/css/length.h"
#include "design-core/css/math.h"
#include "design-core/document/node.h"
#include "design-core/style/style.h"

namespace design_core {

// offset + factor × basis.
struct CalcTerm {
    float offset = 0;  // px
    float factor = 0;

    float value(float basis) const { return offset + factor * basis; }
    bool operator==(const CalcTerm&) const = default;
};

// A length kept for layout time: one term (plain calc()), or min/max/clamp over the terms in order.
struct LayoutCalc {
    std::vector<CalcTerm> terms;
    std::optional<MathOp> op;

    float value(float basis) const;
    // The handle box-layout carries: the record's address, never zero and a multiple of 8.
    box_layout::CalcHandle handle() const { return reinterpret_cast<box_layout::CalcHandle>(this); }

    bool operator==(const LayoutCalc&) const = default;
};

// Each record in its own heap cell, so that its address (its handle) never changes.
using LayoutCalcs = std::vector<std::unique_ptr<LayoutCalc>>;

// flex, inline-flex, grid or inline-grid.
bool is_flex_or_grid(Display display);

// A node's declared longhands: its own style over the user-agent style of its tag. Only a longhand
// that one of them sets is looked up in that style's values.
class DeclaredStyle {
  public:
    DeclaredStyle(const Style& own, const Style& ua) : own_(own), ua_(ua) {}

    // The first of the node's own value and its tag's value of type `T` for the longhand; null when
    // neither sets it.
    template <typename T>
    const T* get(Longhand l) const {
        if (own_.has(l)) {
            if (const T* v = std::get_if<T>(own_.value(l))) return v;
        }
        if (ua_.has(l)) return std::get_if<T>(ua_.value(l));
        return nullptr;
    }
    // Typed reads: `const Dim* width() const`.
#define OLVIK_DECLARED_ACCESSOR(id, fn, name, Stored, Parsed) \
    const Stored* fn() const {                                 \
        return get<Stored>(Longhand::id);                      \
    }
    OLVIK_STYLE_LONGHANDS(OLVIK_DECLARED_ACCESSOR)
#undef OLVIK_DECLARED_ACCESSOR

    // A hint that the node's own values are about to be read: their memory is requested at once rather
    // than line by line as the steps reach them.
    void prefetch() const {
        for (std::size_t i = 0; i < LONGHAND_COUNT; ++i) {
            if (!own_.has(static_cast<Longhand>(i))) continue;
            const char* first = reinterpret_cast<const char*>(own_.value(static_cast<Longhand>(i)));
            for (std::size_t line = 0; line < 8; ++line) __builtin_prefetch(first + 64 * line);
            return;
        }
    }

    // Does either style set one of the longhands? (Bit tests without a branch per longhand.)
    template <typename... L>
    bool any(L... longhands) const {
        return ((static_cast<unsigned>(own_.has(longhands)) | static_cast<unsigned>(ua_.has(longhands))) | ...) != 0;
    }

    const Style& own() const { return own_; }
    const Style& ua() const { return ua_; }

  private:
    const Style& own_;
    const Style& ua_;
};

// What the conversion reads of a node besides its declared styles, as computed style found it.
struct LayoutFacts {
    const DeclaredStyle& declared;  // the node's own style over the user-agent style of its tag
    NodeKind kind = NodeKind::Frame;
    bool element = true;  // a non-empty tag
    Display display = Display::Inline;
    Position position = Position::Static;
    bool floated = false;                  // the node's float takes effect
    std::array<float, 4> border_widths{};  // used, top, right, bottom, left
    Display parent_display = Display::Block;
    Align parent_align_items = Align::Normal;
    FlexDirection parent_flex_direction = FlexDirection::Row;
    Align parent_justify_items = Align::Normal;
};

// The converter of one node's computation: the calc records made so far and the node's lengths.
class ToLayoutStyle {
  public:
    explicit ToLayoutStyle(const LengthContext& context) : context(context) {}

    // A length, a percentage fraction, the handle of a new calc record, or nothing (the keywords).
    std::optional<box_layout::LengthPercentage> fold(const Dim& dim);
    // Unset and nothing give 0px.
    box_layout::LengthPercentage lp(const Dim* dim);
    // auto stays auto; unset gives auto when `unset_is_auto`, else 0px; nothing gives auto.
    box_layout::LengthPercentageAuto lpa(const Dim* dim, bool unset_is_auto);
    // Unset and nothing give auto.
    box_layout::Dimension dimension(const Dim* dim);
    box_layout::TrackSizing track(const Track& track);
    // The single tracks of grid-auto-columns/-rows in order; repeat() entries are skipped.
    std::vector<box_layout::TrackSizing> auto_tracks(const GridTracks* tracks);
    // grid-template-columns/-rows (the CSS `template` conversion; `template` is a C++ keyword). Repeat
    // counts pass through as declared: box-layout clamps them.
    std::vector<box_layout::TemplateComponent> template_tracks(const GridTracks* tracks);

    // The node's whole box-layout style.
    box_layout::BoxStyle box_style(const LayoutFacts& node);
    // The same, written into `fresh`, a default-constructed style.
    void fill_box_style(const LayoutFacts& node, box_layout::BoxStyle& fresh);

    LayoutCalcs calcs;
    LengthContext context;

  private:
    box_layout::LengthPercentage store(LayoutCalc calc);
};

}  // namespace design_core
