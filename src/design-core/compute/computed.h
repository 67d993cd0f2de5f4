#pragma once
// Computed style: a node's declared style, its tag's user-agent defaults and its parent's inherited
// values turned into the record that layout, painting and the edit operations read (css-cascade-4 §7).
//
// Every property is looked up in the node's own style, then in the user-agent style of its tag, then,
// for inherited properties, in the parent's `Inherited` values; other properties fall back to a fixed
// initial value. Extra declarations (text extras, float, clear, contain, effects) come from the node's
// own style only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "box-layout/style.h"
#include "design-core/base/shared.h"
#include "design-core/color/color.h"
#include "design-core/compute/layout_style.h"
#include "design-core/css/background.h"
#include "design-core/css/keywords.h"
#include "design-core/css/length.h"
#include "design-core/css/shadow.h"
#include "design-core/document/node.h"
#include "design-core/style/effects.h"
#include "design-core/style/style.h"
#include "design-core/text/shaper.h"

namespace design_core {

// The environment of style computation: the viewport (the basis of vw and vh), the root font size (the
// basis of rem), the device pixel scale that text metrics snap to and the one border widths snap to.
struct StyleEnv {
    float viewport_width = 1440;
    float viewport_height = 900;
    float root_font_size = 16;
    float pixel_scale = 2;
    float border_scale = 2;

    bool operator==(const StyleEnv&) const = default;
};

// The inherited values a node passes to its children: exactly the fields of its `TextStyle`.
struct Inherited : TextStyle {
    Inherited() = default;
    Inherited(const TextStyle& text) : TextStyle(text) {}  // NOLINT: a node's text style is what it passes on

    // The values of a canvas root: opaque black, the family list parsed from `default_family` (the one
    // entry "system-ui" when it does not parse), the default extras, 16px, weight 400, normal line
    // height, start alignment, visible.
    static Inherited initial(std::string_view default_family);
};

enum class FloatSide : std::uint8_t { Left, Right, None };

struct Computed;

// What a node's computation reads of its parent: the inherited values and three facts of the parent's
// computed style. A canvas root gets `root`: `Inherited::initial`, align-items normal, display block,
// flex-direction row.
struct ParentContext {
    const TextStyle& inherited;
    Align align_items = Align::Normal;
    Display display = Display::Block;
    FlexDirection flex_direction = FlexDirection::Row;
    Align justify_items = Align::Normal;

    static ParentContext root(const TextStyle& initial) { return ParentContext{initial}; }
    // The context a node's computed style gives its children.
    static ParentContext of(const Computed& parent);
    // A flex or grid container (also inline-flex and inline-grid).
    bool is_flex_or_grid() const;
};

// What the renderer paints. Per-side values run top, right, bottom, left; corners top-left, top-right,
// bottom-right, bottom-left.
struct BoxPaint {
    std::vector<BgImage> background_images;
    std::vector<Shadow> box_shadows;
    std::optional<std::int32_t> z_index;  // as declared
    std::array<Dim, 4> radii{};  // `Px`, or as declared when the radius has a percentage part
    // The vertical radii, in the same form, when a corner is elliptical; else `radii` serve both ways.
    std::optional<std::array<Dim, 4>> vertical_radii;
    std::array<float, 4> border_widths{};
    std::array<Color, 4> border_colors{};
    Color color{0, 0, 0, 1};  // currentColor
    Shared<Effects> effects;  // null for a node without effects
    std::optional<Color> background_color;
    std::array<BorderStyle, 4> border_styles{BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid,
                                             BorderStyle::Solid};
    float opacity = 1;  // in 0..1
    bool clips = false;
    // A cell of a table whose borders collapse (CSS 2.2 §17.6.2): each border is centred on the grid line
    // it shares, so the layout gives the box half of each width and the border paints whole, the box
    // grown by that half on every side.
    bool centred_border = false;
    bool positioned = false;
    bool out_of_flow = false;
    bool z_index_applies = false;  // a positioned box, or a flex or grid item, with a z-index
    bool stacking = false;  // forms a stacking context
    bool visible = true;
    bool display_none = false;
    ObjectFit object_fit = ObjectFit::Fill;
    BorderStyle border_style = BorderStyle::Solid;  // the one style the whole border paints with
};

// One node's computed style. Immutable once built; its shared parts may be shared with the parent's
// record and with earlier records.
struct Computed {
    BoxPaint paint;
    box_layout::BoxStyle layout;
    TextStyle text;  // also what the children inherit
    Shared<LayoutCalcs> calcs;  // the records the calc handles in `layout` point at; null when none
    std::int32_t order = 0;
    bool clear_left = false;
    bool clear_right = false;
    bool out_of_flow = false;
    bool centre_content = false;
    bool formatting_root = false;
    bool is_table = false;
    FloatSide float_side = FloatSide::None;
    FlexDirection flex_direction = FlexDirection::Row;
    Display display = Display::Inline;
    Align justify_content = Align::Normal;
    Align align_items = Align::Normal;
    Align align_content = Align::Normal;
    Align justify_items = Align::Normal;
};

// The node as computed style sees it: its tag (empty for a text node), what its content is and its
// declared style.
struct StyledNode {
    std::string_view tag;
    NodeKind kind = NodeKind::Frame;
    const Style& style;

    static StyledNode of(const Node& node) { return StyledNode{node.tag, node.kind(), node.style}; }
};

// The computed style of one node. Never fails: what cannot be parsed or resolved takes its fallback.
Computed compute(const StyledNode& node, const ParentContext& parent, const StyleEnv& env);

}  // namespace design_core
