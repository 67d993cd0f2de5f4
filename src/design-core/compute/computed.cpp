#include "design-core/compute/computed.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "design-core/compute/text_extras.h"
#include "design-core/compute/ua_style.h"
#include "design-core/css/value.h"

namespace design_core {

namespace {

// The value of an inherited property: the node's, else the user-agent value, else the parent's.
template <typename T, typename U>
U inherit(const T* declared, U parent) {
    return declared ? U(*declared) : parent;
}

// The trimmed value of the node's first extra declaration of exactly that name; empty when absent.
std::string_view extra(const Style& style, std::string_view name) {
    for (const auto& [n, v] : style.extras) {
        if (n == name) return trim_ws(v);
    }
    return {};
}

bool breaks_border(const BorderStyle* s) {
    return s && (*s == BorderStyle::None || *s == BorderStyle::Hidden);
}

// A width, radius or spacing without a percentage basis: the px value, nothing for keywords, for
// values with a percentage part and for values that are not finite.
std::optional<float> absolute_px(const Dim& d, const LengthContext& c) {
    if (d.has_percent()) return std::nullopt;
    auto px = d.resolve(c, std::nullopt);
    if (!px || !std::isfinite(*px)) return std::nullopt;
    return px;
}

FloatSide float_side_of(std::string_view v) {
    if (v == "left" || v == "inline-start") return FloatSide::Left;
    if (v == "right" || v == "inline-end") return FloatSide::Right;
    return FloatSide::None;
}

constexpr std::array<Longhand, 4> BORDER_WIDTHS{Longhand::BorderTopWidth, Longhand::BorderRightWidth,
                                                Longhand::BorderBottomWidth, Longhand::BorderLeftWidth};
constexpr std::array<Longhand, 4> BORDER_STYLES{Longhand::BorderTopStyle, Longhand::BorderRightStyle,
                                                Longhand::BorderBottomStyle, Longhand::BorderLeftStyle};
constexpr std::array<Longhand, 4> BORDER_COLORS{Longhand::BorderTopColor, Longhand::BorderRightColor,
                                                Longhand::BorderBottomColor, Longhand::BorderLeftColor};
constexpr std::array<Longhand, 4> RADII{Longhand::BorderTopLeftRadius, Longhand::BorderTopRightRadius,
                                        Longhand::BorderBottomRightRadius, Longhand::BorderBottomLeftRadius};

// The lengths of a node with this font size.
LengthContext context_of(float font_size, const StyleEnv& env) {
    return LengthContext{env.viewport_width, env.viewport_height, font_size, env.root_font_size};
}

// Steps 2 to 8: the inherited text properties other than the extras, from the node's and its tag's
// declarations over the parent's values.
void inherited_text(const DeclaredStyle& d, const TextStyle& in, const StyleEnv& env, TextStyle& text) {
    // Font size: em and percentages are relative to the parent's font size; the keywords of a length
    //    keep the parent's size.
    text.font_size = in.font_size;
    if (const Dim* size = d.font_size()) {
        LengthContext of_parent{env.viewport_width, env.viewport_height, in.font_size, env.root_font_size};
        auto px = size->resolve(of_parent, in.font_size);
        // AD-HOC: a size that is not finite (calc() overflowing) keeps the parent's size, so that no
        // length of the subtree becomes infinite or NaN.
        // A math function that comes out negative is 0, as CSS clamps it.
        if (px && std::isfinite(*px)) text.font_size = std::max(*px, 0.0f);
    }
    const LengthContext ctx = context_of(text.font_size, env);

    // Colour.
    text.color = inherit(d.color(), in.color);

    // Line height: normal and numbers stay as they are (a number multiplies each descendant's own
    //    font size); a length becomes px against this node's font size; a keyword gives the font size.
    text.line_height = in.line_height;
    if (const LineHeight* lh = d.line_height()) {
        if (std::holds_alternative<LineHeight::Normal>(lh->value)) {
            text.line_height = TextLineHeight::normal();
        } else if (const auto* n = std::get_if<LineHeight::Number>(&lh->value)) {
            text.line_height = TextLineHeight::multiple(n->multiple);
        } else {
            const Dim& length = std::get<LineHeight::Length>(lh->value).length;
            text.line_height =
                TextLineHeight::px(std::max(length.resolve(ctx, text.font_size).value_or(text.font_size), 0.0f));
        }
    }

    // Letter spacing: normal and the keywords give 0.
    text.letter_spacing = in.letter_spacing;
    if (const Dim* ls = d.letter_spacing()) {
        text.letter_spacing = ls->resolve(ctx, text.font_size).value_or(0.0f);
    }

    // Visibility: hidden and collapse hide.
    if (const Visibility* v = d.visibility()) {
        text.visible = *v == Visibility::Visible;
    } else {
        text.visible = in.visible;
    }

    // Font family: the parent's shared list unless this node or its tag names one.
    if (const FontFamily* family = d.font_family()) {
        text.font_family = Shared<FontFamily>::make(*family);
    } else {
        text.font_family = in.font_family;
    }

    // The other inherited text properties.
    text.font_weight = inherit(d.font_weight(), FontWeight{in.font_weight}).weight;
    text.font_style = inherit(d.font_style(), in.font_style);
    text.text_align = inherit(d.text_align(), in.text_align);
    text.text_transform = inherit(d.text_transform(), in.text_transform);
    text.white_space = inherit(d.white_space(), in.white_space);
    text.decoration_line = inherit(d.text_decoration_line(), in.decoration_line);
    if (const Color* dc = d.text_decoration_color()) {
        text.decoration_color = *dc;
    } else {
        text.decoration_color = in.decoration_color;
    }

}

constexpr std::array<std::string_view, 4> BORDER_WIDTH_NAMES{"border-top-width", "border-right-width",
                                                             "border-bottom-width", "border-left-width"};

// css-backgrounds-3 §4.3: thin, medium and thick are 1px, 3px and 5px.
std::optional<float> border_width_keyword(std::string_view text) {
    if (ascii_iequals(text, "thin")) return 1.0f;
    if (ascii_iequals(text, "medium")) return 3.0f;
    if (ascii_iequals(text, "thick")) return 5.0f;
    return std::nullopt;
}

// Whether the node's own style gives a border width as a keyword, which stays an extra declaration.
bool has_width_keyword(const Style& own) {
    for (const auto& [name, value] : own.extras) {
        if (std::find(BORDER_WIDTH_NAMES.begin(), BORDER_WIDTH_NAMES.end(), name) != BORDER_WIDTH_NAMES.end() &&
            border_width_keyword(trim_ws(value)))
            return true;
    }
    return false;
}

// css-values-4 §6.1.1, snap as a border width: a width under one device pixel becomes one, a wider one
// whole device pixels, rounded down.
float snap_border_width(float px, float scale) {
    if (!(px > 0) || !(scale > 0)) return 0.0f;
    // In double: a width near the largest float stays finite.
    const double device = double(px) * scale;
    if (device < 1.0) return 1.0f / scale;
    // NOTE: a hair over the rounding, so that a width that is whole pixels up to float error stays.
    return static_cast<float>(std::floor(device + 1e-3) / scale);
}

// Steps 11 to 14: the used border widths, colours and styles.
void border_of(const DeclaredStyle& d, const Style& own, const LengthContext& ctx, float scale,
               const Color& current_color, BoxPaint& paint) {
    // Border styles, each possibly unset.
    std::array<const BorderStyle*, 4> styles{};
    for (std::size_t i = 0; i < 4; ++i) styles[i] = d.get<BorderStyle>(BORDER_STYLES[i]);

    // Border widths: 0 for none and hidden and when unset; no percentage basis; the keywords by their
    //     sizes. An unset style is neither, so a width alone draws a border. The result snaps to the
    //     device's pixels.
    for (std::size_t i = 0; i < 4; ++i) {
        float px = 0;
        if (!breaks_border(styles[i])) {
            if (const Dim* w = d.get<Dim>(BORDER_WIDTHS[i])) {
                px = absolute_px(*w, ctx).value_or(0.0f);
            } else if (auto keyword = border_width_keyword(extra(own, BORDER_WIDTH_NAMES[i]))) {
                px = *keyword;
            }
        }
        paint.border_widths[i] = snap_border_width(px, scale);
    }

    // Border colours: currentColor when unset.
    for (std::size_t i = 0; i < 4; ++i) {
        const Color* c = d.get<Color>(BORDER_COLORS[i]);
        paint.border_colors[i] = c ? *c : current_color;
    }

    // The per-side styles (solid where unset), and the one style the whole border paints with.
    for (std::size_t i = 0; i < 4; ++i) paint.border_styles[i] = styles[i] ? *styles[i] : BorderStyle::Solid;
    paint.border_style = BorderStyle::Solid;
    bool found = false;
    for (std::size_t i = 0; i < 3 && !found; ++i) {
        if (styles[i] && !breaks_border(styles[i])) {
            paint.border_style = *styles[i];
            found = true;
        }
    }
    if (!found && styles[3] && !breaks_border(styles[3]) && *styles[3] != BorderStyle::Solid) {
        paint.border_style = *styles[3];
    }
}

// The inherited text properties other than the extras of a node that declares none of them: its
// parent's, as steps 2 to 8 give them.
void parent_text(const TextStyle& in, TextStyle& text) {
    text.font_size = in.font_size;
    text.color = in.color;
    text.line_height = in.line_height;
    text.letter_spacing = in.letter_spacing;
    text.visible = in.visible;
    text.font_family = in.font_family;
    text.font_weight = in.font_weight;
    text.font_style = in.font_style;
    text.text_align = in.text_align;
    text.text_transform = in.text_transform;
    text.white_space = in.white_space;
    text.decoration_line = in.decoration_line;
    text.decoration_color = in.decoration_color;
}

}  // namespace

Inherited Inherited::initial(std::string_view default_family) {
    Inherited in;
    in.color = Color{0, 0, 0, 1};
    auto family = FontFamily::parse_css(default_family);
    in.font_family = Shared<FontFamily>::make(family.ok() ? family.value() : FontFamily{{"system-ui"}});
    in.extras = TextExtras::shared_default();
    in.line_height = TextLineHeight::normal();
    in.font_size = 16;
    in.letter_spacing = 0;
    in.decoration_color.reset();
    in.font_weight = 400;
    in.text_align = TextAlign::Start;
    in.white_space = WhiteSpace::Normal;
    in.text_transform = TextTransform::None;
    in.decoration_line = TextDecorationLine::None;
    in.font_style = FontStyle::Normal;
    in.visible = true;
    return in;
}

ParentContext ParentContext::of(const Computed& parent) {
    return ParentContext{parent.text, parent.align_items, parent.display, parent.flex_direction, parent.justify_items};
}

bool ParentContext::is_flex_or_grid() const {
    return design_core::is_flex_or_grid(display);
}

Computed compute(const StyledNode& node, const ParentContext& parent, const StyleEnv& env) {
    const Style& own = node.style;
    const TextStyle& in = parent.inherited;
    const bool element = !node.tag.empty();
    Computed out;
    TextStyle& text = out.text;
    BoxPaint& paint = out.paint;

    // User-agent style.
    const Style& ua = ua_style(node.tag);
    const DeclaredStyle d(own, ua);
    d.prefetch();

    // The inherited text properties; a node whose style and tag set none of them keeps its
    //       parent's.
    if (d.any(Longhand::FontSize, Longhand::Color, Longhand::LineHeight, Longhand::LetterSpacing,
              Longhand::Visibility, Longhand::FontFamily, Longhand::FontWeight, Longhand::FontStyle,
              Longhand::TextAlign, Longhand::TextTransform, Longhand::WhiteSpace, Longhand::TextDecorationLine,
              Longhand::TextDecorationColor)) {
        inherited_text(d, in, env, text);
    } else {
        parent_text(in, text);
    }
    const LengthContext ctx = context_of(text.font_size, env);

    // Text extras: the parent's record unless the node changes one of them.
    text.extras = text_extras(own, element, in.extras, ctx);

    // Display (a text node is always inline) and position.
    Display display = Display::Inline;
    if (element) {
        if (const Display* v = d.display()) display = *v;
    }
    Position position = Position::Static;
    if (const Position* p = d.position()) position = *p;

    // The border; a node whose style and tag set no border longhand has none, in currentColor
    //         and solid.
    if (d.any(Longhand::BorderTopWidth, Longhand::BorderRightWidth, Longhand::BorderBottomWidth,
              Longhand::BorderLeftWidth, Longhand::BorderTopStyle, Longhand::BorderRightStyle,
              Longhand::BorderBottomStyle, Longhand::BorderLeftStyle, Longhand::BorderTopColor,
              Longhand::BorderRightColor, Longhand::BorderBottomColor, Longhand::BorderLeftColor) ||
        (!own.extras.empty() && has_width_keyword(own))) {
        border_of(d, own, ctx, env.border_scale, text.color, paint);
    } else {
        paint.border_widths = {0, 0, 0, 0};
        paint.border_colors = {text.color, text.color, text.color, text.color};
        paint.border_styles = {BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid};
        paint.border_style = BorderStyle::Solid;
    }

    // A collapsed table's cell: a grid item that declares `border-collapse: collapse` itself.
    std::array<float, 4> layout_borders = paint.border_widths;
    if (element && parent.is_flex_or_grid() && extra(own, "border-collapse") == "collapse") {
        paint.centred_border = true;
        for (float& w : layout_borders) w /= 2;
    }

    // Overflow.
    const Overflow* ox = d.overflow_x();
    const Overflow* oy = d.overflow_y();
    paint.clips = (ox && *ox != Overflow::Visible) || (oy && *oy != Overflow::Visible);

    // Background.
    if (const Color* bg = d.background_color()) paint.background_color = *bg;
    if (const BgImages* images = d.background_image()) {
        paint.background_images = images->layers;
    }

    // Corner radii: a radius with a percentage part waits for the box; the others become px.
    const bool radii = d.any(Longhand::BorderTopLeftRadius, Longhand::BorderTopRightRadius,
                             Longhand::BorderBottomRightRadius, Longhand::BorderBottomLeftRadius);
    // (Without any, the record's radii stay 0px.)
    // A math function that comes out negative is 0, as CSS clamps it.
    auto used = [&](const Dim* r) {
        return r && r->has_percent() ? *r : Dim::px(r ? std::max(absolute_px(*r, ctx).value_or(0.0f), 0.0f) : 0.0f);
    };
    std::array<Dim, 4> vertical{};
    bool elliptical = false;
    for (std::size_t i = 0; i < 4 && radii; ++i) {
        const CornerRadius* r = d.get<CornerRadius>(RADII[i]);
        paint.radii[i] = used(r ? &r->x : nullptr);
        vertical[i] = used(r ? &r->vertical() : nullptr);
        elliptical = elliptical || (r && r->elliptical());
    }
    if (elliptical) paint.vertical_radii = vertical;

    // Box shadows.
    if (const Shadows* shadows = d.box_shadow()) paint.box_shadows = shadows->shadows;

    // Opacity in 0..1; a value that is not a number counts as unset.
    paint.opacity = 1;
    if (const Number* o = d.opacity(); o && !std::isnan(o->value)) {
        paint.opacity = std::clamp(o->value, 0.0f, 1.0f);
    }

    // Z-index (its computed value is as declared), which applies to positioned boxes (CSS 2.2 §9.9.1)
    //     and to flex and grid items (css-flexbox-1 §4.3, css-grid-2 §9.5), and object-fit.
    if (const Int* z = d.z_index()) {
        paint.z_index = z->value;
        paint.z_index_applies = position != Position::Static || parent.is_flex_or_grid();
    }
    if (const ObjectFit* fit = d.object_fit()) paint.object_fit = *fit;

    // Effects.
    if (!own.extras.empty()) paint.effects = effects_of(own.extras, ctx);

    // Position and display facts.
    paint.color = text.color;
    paint.visible = text.visible;
    paint.positioned = position != Position::Static;
    paint.out_of_flow = position == Position::Absolute || position == Position::Fixed;
    paint.display_none = display == Display::None;
    out.out_of_flow = paint.out_of_flow;

    // Before the layout style: css2 §9.7: a float has no effect on out-of-flow boxes, and flex and grid items
    //     do not float (css-flexbox-1 §4, css-grid-2 §6).
    FloatSide side = element ? float_side_of(extra(own, "float")) : FloatSide::None;
    if (out.out_of_flow || parent.is_flex_or_grid()) side = FloatSide::None;
    out.float_side = side;

    // Layout style and calcs.
    ToLayoutStyle convert(ctx);
    convert.fill_box_style(LayoutFacts{d, node.kind, element, display, position, side != FloatSide::None,
                                       layout_borders, parent.display, parent.align_items,
                                       parent.flex_direction, parent.justify_items},
                           out.layout);
    if (!convert.calcs.empty()) out.calcs = Shared<LayoutCalcs>::make(std::move(convert.calcs));

    // Clear.
    std::string_view clear = extra(own, "clear");
    out.clear_left = clear == "left" || clear == "inline-start" || clear == "both";
    out.clear_right = clear == "right" || clear == "inline-end" || clear == "both";

    // Independent formatting contexts (css-display-3 §2.3, css-contain-2 §3).
    std::string_view contain = extra(own, "contain");
    // A scroll container starts one; `overflow: clip` clips without one (css-overflow-3 §3.1).
    auto scrolls = [](const Overflow* o) { return o && *o != Overflow::Visible && *o != Overflow::Clip; };
    out.formatting_root = side != FloatSide::None || scrolls(ox) || scrolls(oy) || out.out_of_flow ||
                          parent.is_flex_or_grid() || (display != Display::Block && display != Display::Inline) ||
                          contain.find("layout") != std::string_view::npos ||
                          contain.find("paint") != std::string_view::npos;
    out.layout.formatting_root = out.formatting_root;

    // Centred form controls and tables laid out as grids.
    bool grid = display == Display::Grid || display == Display::InlineGrid;
    out.centre_content =
        (node.tag == "button" || node.tag == "select" || node.tag == "input") && !is_flex_or_grid(display);
    out.is_table = node.tag == "table" && grid;
    // css2 §17.5.2.2: a table of automatic width in block flow shrinks to fit its columns.
    if (out.is_table && out.layout.size.width.is_auto() && !out.out_of_flow && !parent.is_flex_or_grid())
        out.layout.shrink_to_fit = true;

    // Order and the container facts the children read.
    if (const Int* order = d.order()) out.order = order->value;
    out.display = display;
    if (const FlexDirection* fd = d.flex_direction()) out.flex_direction = *fd;
    if (const Align* a = d.justify_content()) out.justify_content = *a;
    if (const Align* a = d.align_items()) out.align_items = *a;
    if (const Align* a = d.align_content()) out.align_content = *a;
    if (const Align* a = d.justify_items()) out.justify_items = *a;

    // A stacking context forms where a z-index applies, below opacity 1 (css-color-4 §14.1), under a
    //     transform (css-transforms-1 §3), a filter, backdrop filter, clip path or blend mode
    //     (filter-effects-1 §4, css-masking-1 §5, compositing-1 §3.2), at position fixed or sticky
    //     (css-position-3 §3.3) and under layout or paint containment (css-contain-2 §3.2, §3.3).
    const Effects* fx = paint.effects.get();
    const bool effect = fx != nullptr && (!fx->filters.empty() || !fx->backdrop_filters.empty() || fx->clip_path ||
                                          fx->blend_mode != BlendMode::Normal || fx->has_transform);
    const bool contained = contain.find("layout") != std::string_view::npos ||
                           contain.find("paint") != std::string_view::npos || contain == "strict" ||
                           contain == "content";
    paint.stacking = paint.z_index_applies || paint.opacity < 1 || effect || position == Position::Fixed ||
                     position == Position::Sticky || contained;
    return out;
}

}  // namespace design_core
